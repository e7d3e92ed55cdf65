/*
 * Turns a dialog request into a zenity command line, runs it with its standard output on a pipe,
 * and reads the exit status and that output back as an answer. A blocking run reads the pipe to
 * its end and then waits for the child; a started dialog wraps the same child in an object that
 * gathers output and checks for the end at each poll. A script, when set, is asked first on both
 * paths and no process is started. A missing display or a failed start becomes an answer marked
 * unavailable instead of an error.
 */
#include "host/dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/system.h"

extern char** environ;

namespace {

// Output kept from one dialog: far more than any answer (texts are cut to 8 KiB later).
constexpr size_t kOutputCap = 65536;

// Holds the one script shared by all entry points; an empty function means zenity is used.
HostDialogScript& Script() {
    static HostDialogScript script;
    return script;
}

// Splits text at sep.
std::vector<std::string> Split(const std::string& text, char sep) {
    // Empty parts are kept, so "a||b" gives "a", "" and "b", and an empty text gives one empty
    // part. Callers that pair parts by position rely on this.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// One zenity file filter from a description and its patterns ("*.png;*.jpg"); "*.*" is
// every file, as it is in the filters games are written with.
std::string FileFilter(const std::string& description, const std::string& patterns) {
    std::string list;
    for (const std::string& pattern : Split(patterns, ';')) {
        if (pattern.empty()) continue;
        if (!list.empty()) list += ' ';
        list += pattern == "*.*" ? "*" : pattern;
    }
    // For example "Images" with "*.png;*.jpg" gives "--file-filter=Images | *.png *.jpg"; patterns
    // that are all empty fall back to "*".
    return "--file-filter=" + description + " | " + (list.empty() ? "*" : list);
}

void AddFileArguments(const HostDialogRequest& request, std::vector<std::string>* args) {
    args->push_back("--file-selection");
    if (request.kind == HostDialogKind::SaveFile) {
        args->push_back("--save");
        args->push_back("--confirm-overwrite");
    }
    if (!request.caption.empty()) args->push_back("--title=" + request.caption);
    std::string start = request.folder;
    // Folder and name are joined as plain text, so the separator is added here: "/tmp" and "a.txt"
    // give "/tmp/a.txt". A folder without a name keeps its final slash.
    if (!start.empty() && start.back() != '/') start += '/';
    start += request.defaultText;
    if (!start.empty()) args->push_back("--filename=" + start);
    if (request.filter.empty()) return;
    const std::vector<std::string> parts = Split(request.filter, '|');
    // Steps through description and pattern pairs; a last description without patterns is dropped,
    // so "Text|*.txt|All" gives one filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) args->push_back(FileFilter(parts[i], parts[i + 1]));
}

// A started zenity: its standard output comes through a pipe, its complaints go nowhere,
// and nothing else of ours leaks into it (our descriptors are O_CLOEXEC).
struct Spawned {
    // Nothing here cleans up by itself: whoever receives a started child must close output and
    // wait for pid.
    pid_t pid = -1;
    int output = -1;  // read end of the child's standard output
    int error = 0;    // why it did not start (an errno value) when pid is -1
};

Spawned Spawn(const std::vector<std::string>& arguments, bool nonBlocking) {
    Spawned result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not inherit O_CLOEXEC, so it survives the exec while
    // both original pipe ends close in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which must stay unchanged until the spawn call
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&result.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or reading would never reach the end of the
    // output after the child exits.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        // The pid is not dependable after a failed spawn, and callers recognise failure by a
        // negative one.
        result.pid = -1;
        result.error = spawned;
        return result;
    }
    if (nonBlocking) fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    result.output = fds[0];
    return result;
}

// Reads what is there; false at the end of the output (or on an error other than waiting).
bool ReadSome(int fd, std::string* output) {
    char block[4096];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got > 0) {
            // Past the cap, bytes are still read but dropped, so the child cannot stall on a full
            // pipe. With 65000 bytes held, a block of 4096 adds only 536.
            if (output->size() < kOutputCap)
                output->append(block, std::min(static_cast<size_t>(got), kOutputCap - output->size()));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The exit status of an ended child; -1 when it ended by a signal.
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits through signal interruptions and reaps the child; -1 when waiting fails or a signal ended
// it.
int WaitBlocking(pid_t pid) {
    int status = 0;
    pid_t ended;
    do ended = waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    return ended == pid ? ExitStatus(status) : -1;
}

HostDialogAnswer Unavailable(std::string reason) {
    HostDialogAnswer answer;
    answer.unavailable = true;
    answer.reason = std::move(reason);
    return answer;
}

constexpr const char* kNoDisplay = "there is no display to show it on";

// Why zenity did not start, from posix_spawnp's error.
std::string SpawnFailure(int error) {
    if (error == ENOENT)
        return "the program \"zenity\" that shows it is not installed (Debian package zenity)";
    return std::string("the program \"zenity\" could not be started: ") + std::strerror(error);
}

// A dialog whose answer is known when it is shown (scripted or unavailable).
class AnsweredDialog final : public HostDialog {
public:
    explicit AnsweredDialog(HostDialogAnswer answer) : answer_(std::move(answer)) {}
    bool Poll(HostDialogAnswer* answer) override {
        *answer = answer_;
        return true;
    }

private:
    HostDialogAnswer answer_;
};

// A zenity process running beside the game.
class ZenityDialog final : public HostDialog {
public:
    ZenityDialog(HostDialogKind kind, Spawned child) : kind_(kind), child_(child) {}
    ~ZenityDialog() override {
        if (child_.pid > 0) {
            // The pid is positive only until the child has been reaped, so the signal cannot reach
            // a later process with the same number. The wait that follows keeps the child from
            // staying a zombie.
            kill(child_.pid, SIGTERM);  // our own child, by its id
            WaitBlocking(child_.pid);
        }
        if (child_.output >= 0) close(child_.output);
    }
    ZenityDialog(const ZenityDialog&) = delete;
    ZenityDialog& operator=(const ZenityDialog&) = delete;

    bool Poll(HostDialogAnswer* answer) override {
        if (child_.pid > 0) Check();
        // Tested again because Check clears the pid when it finds the child ended, which lets the
        // same poll deliver the answer.
        if (child_.pid > 0) return false;
        *answer = answer_;
        return true;
    }

private:
    // Takes the output so far; once the child has ended, its answer.
    void Check() {
        // Draining on each poll keeps a child with much output from blocking on a full pipe and
        // never exiting.
        if (child_.output >= 0) ReadSome(child_.output, &output_);
        int status = 0;
        pid_t ended;
        do ended = waitpid(child_.pid, &status, WNOHANG);
        while (ended < 0 && errno == EINTR);
        if (ended == 0) return;
        if (child_.output >= 0) {
            // The child may have written more between the first read and its exit, so the rest is
            // taken before the pipe closes.
            ReadSome(child_.output, &output_);
            close(child_.output);
            child_.output = -1;
        }
        child_.pid = -1;
        answer_ = HostDialog_ReadAnswer(kind_, ended > 0 ? ExitStatus(status) : -1, output_);
    }

    HostDialogKind kind_;
    Spawned child_;
    std::string output_;
    HostDialogAnswer answer_;
};

}  // namespace

void HostDialog_SetScript(HostDialogScript script) {
    Script() = std::move(script);
}

bool HostDialog_IsDisplayAvailable() {
    if (Script()) return true;
    return Host_HasDesktop();
}

// Each option and its value form one argument, so spaces and quotes in a text need no escaping.
std::vector<std::string> HostDialog_Arguments(const HostDialogRequest& request) {
    std::vector<std::string> args = {"zenity"};
    switch (request.kind) {
        case HostDialogKind::Input:
            args.insert(args.end(), {"--entry", "--title=" + request.caption, "--text=" + request.prompt,
                                     "--entry-text=" + request.defaultText});
            break;
        case HostDialogKind::Question:
            args.insert(args.end(), {"--question", "--no-markup", "--title=" + request.caption,
                                     "--text=" + request.prompt, "--ok-label=Yes", "--cancel-label=No"});
            break;
        case HostDialogKind::Message:
            args.insert(args.end(),
                        {"--info", "--no-markup", "--title=" + request.caption, "--text=" + request.prompt});
            break;
        case HostDialogKind::Login:
            // One field per line: a single-line entry cannot hold the separator.
            args.insert(args.end(), {"--forms", "--title=Login", "--add-entry=Username",
                                     "--add-password=Password", "--separator=\n"});
            break;
        case HostDialogKind::OpenFile:
        case HostDialogKind::SaveFile:
            AddFileArguments(request, &args);
            break;
    }
    return args;
}

HostDialogAnswer HostDialog_ReadAnswer(HostDialogKind kind, int exitStatus, const std::string& output) {
    HostDialogAnswer answer;
    // Only status 0 confirms; cancelling, a signal or a failed wait (-1) leaves all texts empty.
    answer.confirmed = exitStatus == 0;
    if (!answer.confirmed) return answer;
    std::string text = output;
    // Removes just the one newline that zenity ends its output with.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (kind == HostDialogKind::Login) {
        // "ann\nsecret" splits into user name "ann" and password "secret"; without a newline the
        // whole text is the name.
        const size_t split = text.find('\n');
        answer.text = text.substr(0, split);
        if (split != std::string::npos) answer.password = text.substr(split + 1);
        return answer;
    }
    if ((kind == HostDialogKind::OpenFile || kind == HostDialogKind::SaveFile) && text.empty())
        answer.confirmed = false;
    answer.text = std::move(text);
    return answer;
}

HostDialogAnswer HostDialog_Run(const HostDialogRequest& request) {
    if (Script()) return Script()(request);
    if (!HostDialog_IsDisplayAvailable()) return Unavailable(kNoDisplay);
    const Spawned child = Spawn(HostDialog_Arguments(request), false);
    if (child.pid < 0) return Unavailable(SpawnFailure(child.error));
    std::string output;
    // Read to the end before waiting: a child blocked on a full pipe would never exit, and the
    // wait would hang.
    ReadSome(child.output, &output);
    close(child.output);
    return HostDialog_ReadAnswer(request.kind, WaitBlocking(child.pid), output);
}

std::unique_ptr<HostDialog> HostDialog_Start(const HostDialogRequest& request) {
    if (Script()) return std::make_unique<AnsweredDialog>(Script()(request));
    if (!HostDialog_IsDisplayAvailable()) return std::make_unique<AnsweredDialog>(Unavailable(kNoDisplay));
    const Spawned child = Spawn(HostDialog_Arguments(request), true);
    if (child.pid < 0) return std::make_unique<AnsweredDialog>(Unavailable(SpawnFailure(child.error)));
    // From here the dialog object owns the process and the pipe.
    return std::make_unique<ZenityDialog>(request.kind, child);
}
