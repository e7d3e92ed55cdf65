#include "code/script_error.h"

#include <cstdarg>
#include <cstdio>

// Messages are cut to this many bytes, terminating zero included.
static constexpr size_t kMessageBytes = 1024;

void Runtime_Error(const char* format, ...) {
    char text[kMessageBytes] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // The formatted text travels as data from here on; it is never used as a format.
    throw QBQVLException(text);
}
