// The network module (librunner_net.so): the HTTP transfers over libcurl and TLS over
// OpenSSL, which between them pull in some fifty shared libraries. The runner opens the
// module beside its executable the first time a transfer or a TLS session is asked for, so
// a game that never goes on the network neither loads nor maps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/http_client.h"
#include "host/tls.h"

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kNetModuleName = "librunner_net.so";

// The module's entry points, one for each call of http_client.h and tls.h it carries.
struct RunnerNetModuleTable {
    HostHttpOutcome (*httpPerform)(const HostHttpRequest& request, HostHttpSink* sink);
    void (*httpShutdown)();
    HostTls* (*tlsStartClient)(HostSocket socket, const char* hostName, bool verify, const char* caFile);
    HostTls* (*tlsStartServer)(HostSocket socket, const char* certificatePem, const char* keyPem);
    int (*tlsHandshake)(HostTls* tls);
    int64_t (*tlsSend)(HostTls* tls, const void* data, size_t length);
    int64_t (*tlsReceive)(HostTls* tls, void* data, size_t capacity);
    int64_t (*tlsPending)(HostTls* tls);
    void (*tlsFree)(HostTls* tls);
    bool (*tlsMakeSelfSigned)(const char* commonName, std::string* certificatePem, std::string* keyPem);
};

extern "C" {
// What the module exports: its table, which lives as long as the module.
using RunnerNetModule_TableFn = const RunnerNetModuleTable* (*)();
}
