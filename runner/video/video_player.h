// The one video player: a host media session (host/video_session.h) whose events drive the
// player's state, whose decoded YUY2 frames become one RGBA frame buffer, and whose audio
// goes to the mixer. Scripts reach it through the video built-ins; the game tick calls
// Video_Tick once a frame after the draw pass.
//
// The event and frame handlers run on the session's threads; everything else on the main
// thread. The frame buffer is guarded by "VIDEOMutex"; the state, capabilities and last
// status are single atomic words.
#pragma once

#include <cstddef>
#include <cstdint>

// Player states.
constexpr int32_t VIDEO_STATE_CONSTRUCTED = 0;
constexpr int32_t VIDEO_STATE_STARTING = 1;  // opened, waiting for the session to start
constexpr int32_t VIDEO_STATE_PLAYING = 2;
constexpr int32_t VIDEO_STATE_STOPPED = 4;
constexpr int32_t VIDEO_STATE_PAUSED = 5;
constexpr int32_t VIDEO_STATE_TO_CLOSE = 6;
constexpr int32_t VIDEO_STATE_CLOSING = 7;
constexpr int32_t VIDEO_STATE_CLOSED = 8;
constexpr int32_t VIDEO_STATE_SHUT_DOWN = 9;  // a new video may be opened

// The asynchronous event the player posts ("type": "video_start" or "video_end").
constexpr int32_t VIDEO_ASYNC_EVENT = 70;
// The largest frame side accepted from a file.
constexpr int32_t VIDEO_MAX_FRAME_SIDE = 8192;

// Opens a path (already resolved) in the player, making the player first. A player that is
// not shut down logs "Please close video player before attempting to play a new one\n";
// a failed open logs "Video player being freed\n" and forgets the player.
void Video_Open(const char* path);
// The per-frame update: applies a changed volume, moves decoded audio to the mixer, closes a
// player that is to be closed and shuts down a closed one (posting "video_end").
void Video_Tick();
// Copies the smaller of width x height x 4 bytes and the frame buffer into destination;
// false without a player or without a frame buffer holder.
bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height);

// ---- What the built-ins read and change -------------------------------------------------
bool Video_HasPlayer();
// The player's state, or -1 without a player.
int32_t Video_GetState();
// video_close: a player with a session becomes "to be closed".
void Video_Close();
void Video_Pause();
void Video_Resume();
void Video_SetLoop(bool loop);
bool Video_IsLooping();
// video_seek_to, in milliseconds (logs its two failures).
void Video_SeekTo(double milliseconds);
// Duration and position in milliseconds (0 without a player, session or clock).
double Video_GetDuration();
double Video_GetPosition();
// video_set_volume and video_get_volume (1 when the audio stream cannot say).
void Video_SetVolume(double volume);
double Video_GetVolume();
// The frame size the decoder reports (1280 x 720 before a video says).
void Video_GetFrameSize(int32_t* width, int32_t* height);

// Forgets the player without posting anything (shutdown and tests).
void Video_Shutdown();

// ---- Frame conversion --------------------------------------------------------------------
// Converts YUY2 rows (stride bytes apart, width / 2 pairs each) into packed RGBA with the
// ITU-R BT.601 integer formula, alpha 255. Stops at the first pair that would read past
// count bytes, leaving the rest of rgba as it was. Returns the rows converted whole.
int32_t Video_ConvertYUY2(const uint8_t* sample, size_t count, int32_t width, int32_t height, int32_t stride,
                          uint8_t* rgba);
