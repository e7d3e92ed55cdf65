// Hands a web address or a file URL to the desktop's opener ("xdg-open", started with an
// argument vector, never through a shell). Nothing is started where nobody could see it:
// without a desktop (Host_HasDesktop) the hand-over fails at once. Tests replace the
// opener. Main thread only.
#pragma once

#include <functional>
#include <string>

// Starts the opener on the address without waiting for it; true when it was started.
bool HostUrl_Open(const std::string& address);

// Test seam: the function that receives every address instead of xdg-open, and says
// whether the hand-over worked. An empty function restores xdg-open.
using HostUrlOpener = std::function<bool(const std::string& address)>;
void HostUrl_SetOpener(HostUrlOpener opener);
