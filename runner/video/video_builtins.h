// The video built-ins of the platform group: open, close, pause, resume, loop, seek,
// volume, the status queries and video_draw, which hands the latest frame out as an image.
#pragma once

// Adds the video built-ins to the built-in table.
void Video_Register();
// Installs Video_Tick as the tick's video update.
void Video_InstallTick();
// Frees video_draw's image and buffer and forgets them (shutdown and tests).
void VideoDraw_Reset();
