// Script errors raised by the runtime.
#pragma once

#include <exception>
#include <string>

// The native exception that carries a script error out of compiled code.
class QBQVLException : public std::exception {
public:
    explicit QBQVLException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// Raises a runtime error from a printf-style message (cut at 1,023 characters).
[[gnu::format(printf, 1, 2)]] void Runtime_Error(const char* format, ...);
