#include "host/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace stop_signals_test {

namespace {

// Each case runs in a child process of its own: the handler and its count are the whole
// process's, and a second signal ends the process that gets it.
class StopSignals : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first signal of each kind waits as a close request for the main thread, which takes
// it once; nothing ends the process.
TEST_F(StopSignals, TheFirstSignalIsACloseRequestTakenOnce) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                HostStopSignals_Enable();
                if (HostStopSignals_Take() != 0) _exit(2);
                raise(signalNumber);
                if (HostStopSignals_Take() != signalNumber) _exit(3);
                if (HostStopSignals_Take() != 0) _exit(4);
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << HostStopSignals_Name(signalNumber);
    }
}

// A second signal, even after the first was taken, ends the process at once with the
// shell's code for that signal and says why.
TEST_F(StopSignals, ASecondSignalEndsAtOnce) {
    EXPECT_EXIT(
        {
            HostStopSignals_Enable();
            raise(SIGTERM);
            (void)HostStopSignals_Take();
            raise(SIGINT);
            _exit(0);  // not reached when the second signal ends the process
        },
        ::testing::ExitedWithCode(128 + SIGINT), "SIGINT again: the game ends at once.");
    EXPECT_EXIT(
        {
            HostStopSignals_Enable();
            raise(SIGHUP);
            raise(SIGHUP);
            _exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGHUP), "SIGHUP again");
}

}  // namespace

}  // namespace stop_signals_test
