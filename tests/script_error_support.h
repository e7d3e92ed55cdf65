// The message of a raised script error, for tests that expect one or expect none: one
// helper for every area's tests.
#pragma once

#include <string>

#include "code/script_error.h"

namespace errortest {

// The message of the script error that fn raises, or noError when it raises none.
template <typename Fn>
std::string ErrorOf(Fn&& fn, const char* noError = "<no error>") {
    try {
        fn();
    } catch (const QBQVLException& error) {
        return error.message();
    }
    return noError;
}

}  // namespace errortest
