// The end of the game when the connection to the X display breaks (the server went away
// or was killed). Xlib's own handler calls exit() from inside whatever call noticed it,
// often the present: static destructors would then free the rooms and tables while the
// frame and the audio thread are still using them. Ours prints one line and ends the
// process at once instead.
#pragma once

// The exit code of a game whose display went away.
constexpr int kHostDisplayLostExitCode = 1;
// The line written to the standard error before the end.
constexpr const char* kHostDisplayLostMessage = "The connection to the display was lost: the game ends.\n";

// Installs the handler into the X library SDL has loaded; nothing when no X library is
// loaded (another video driver). Returns whether it was installed.
bool HostDisplay_EndWhenLost();
