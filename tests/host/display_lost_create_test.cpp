// A display lost while the window is being made ends the game the same clean way as one
// lost later: the one line and exit code 1, not Xlib's own end or a crash in the GL driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/display_lost.h"
#include "host/window.h"

namespace display_lost_create_test {

namespace {

pid_t g_server = -1;

// The hook in the child: the display server is killed just before the window is made.
void KillTheDisplay() {
    ::kill(g_server, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its socket closes as it dies
}

// Starts Xvfb on a display number it picks; the display name, or "" when it did not come up.
std::string StartServer() {
    int fds[2];
    if (::pipe(fds) != 0) return "";
    g_server = ::fork();
    if (g_server == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (g_server > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

TEST(DisplayLostTest, ALossWhileTheWindowIsMadeEndsWithTheLineAndCodeOne) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
    const std::string display = StartServer();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(errors[1], STDERR_FILENO);
        ::close(errors[0]);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        HostWindow_SetBeforeCreateHookForTest(KillTheDisplay);
        HostWindowDesc desc;
        desc.title = "display lost";
        std::string error;
        const bool made = HostWindow_Create(desc, &error);
        ::_exit(made ? 3 : 4);  // the loss went unnoticed
    }
    ::close(errors[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::waitpid(g_server, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "\n"
                                   << text;
    EXPECT_EQ(WEXITSTATUS(status), kHostDisplayLostExitCode) << text;
    EXPECT_NE(text.find(kHostDisplayLostMessage), std::string::npos) << text;
}

}  // namespace

}  // namespace display_lost_create_test
