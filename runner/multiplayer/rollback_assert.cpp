/*
 * Formats a failed check once, then sends the text to the log, stderr and a message box before
 * exiting.
 */
#include "multiplayer/rollback_assert.h"

#include <cstdio>
#include <cstdlib>

#include "host/message_box.h"
#include "host/system.h"
#include "multiplayer/rollback_log.h"

void Rollback_AssertFailed(const char* check, const char* file, int line) {
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", check, file, line, Host_ProcessId());
    // Passed as an argument, so a percent sign in the check is printed literally.
    rollback_log("%s\n\n\n\n", text);
    std::fprintf(stderr, "%s\n", text);
    const MessageBoxButton ok{0, "OK"};
    MessageBox_Show("GGPO Assertion Failed", text, &ok, 1);
    // A broken contract is a failure: the exit code says so.
    std::exit(1);
}
