#include "host/url_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "host/system.h"

extern char** environ;

namespace {

HostUrlOpener& Opener() {
    static HostUrlOpener opener;
    return opener;
}

// Openers started and not yet reaped. The game never waits for the browser: each call
// collects the ones that have ended since, and the rest go to the system at exit.
std::vector<pid_t>& Running() {
    static std::vector<pid_t> running;
    return running;
}

void ReapEnded() {
    std::vector<pid_t>& running = Running();
    std::erase_if(running, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

// Starts xdg-open with its input and output sent nowhere.
bool SpawnOpener(const std::string& address) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    Running().push_back(pid);
    return true;
}

}  // namespace

bool HostUrl_Open(const std::string& address) {
    if (Opener()) return Opener()(address);
    ReapEnded();
    if (!Host_HasDesktop()) return false;
    return SpawnOpener(address);
}

void HostUrl_SetOpener(HostUrlOpener opener) {
    Opener() = std::move(opener);
}
