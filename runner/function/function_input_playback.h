// The platform input recorder's built-ins (io/input_playback.h): zvd_record_input_playback
// (flags), zvd_save_input_playback (file name) and zvd_input_playback (file name: load, then
// play). Each gives no value; failures are console messages.
#pragma once

void InputPlayback_Register();
