// The runner interface's HTTP entries (33 to 35): a library's request runs on the HTTP
// layer's workers like a script's, and its own response and clean-up handlers are called
// with the request record. The library's handlers are kept by request id until the
// clean-up has run.
#pragma once

#include <cstdint>

#include "extension/runner_interface.h"

void RunnerInterface_HttpGet(const char* url, int32_t unused, RunnerHttpResponse response,
                             RunnerHttpCleanup cleanup, void* userData);
void RunnerInterface_HttpPostString(const char* url, const char* text, RunnerHttpResponse response,
                                    RunnerHttpCleanup cleanup, void* userData);
// value: the body's length, or -1 for a NUL-terminated body.
void RunnerInterface_HttpRequest(const char* url, const char* method, const char* headers, const char* body,
                                 RunnerHttpResponse response, RunnerHttpCleanup cleanup, void* userData,
                                 int32_t value);
// Library requests whose clean-up has not run yet (tests).
int32_t RunnerInterface_HttpPendingCount();
