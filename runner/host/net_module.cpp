// The runner's side of the network module: each call opens the module the first time it is
// needed (once, whichever thread asks first) and forwards to it. Without the module every
// transfer fails at its connection and no TLS session starts, each saying why.
#include <atomic>
#include <mutex>
#include <string>

#include "host/library.h"
#include "host/net_module.h"

namespace {

const char kNetModuleMissing[] = "the network module (librunner_net.so) cannot be loaded";

struct NetModule {
    std::mutex opening;
    bool tried = false;                                       // under opening
    std::atomic<const RunnerNetModuleTable*> table{nullptr};  // null until opened, or when missing
};

NetModule& NetState() {
    static NetModule module;
    return module;
}

// The module's table, the module opened by the first call (once, whichever thread asks
// first); null when it cannot be.
const RunnerNetModuleTable* NetTable() {
    NetModule& m = NetState();
    if (const RunnerNetModuleTable* t = m.table.load(std::memory_order_acquire)) return t;
    std::lock_guard<std::mutex> hold(m.opening);
    if (!m.tried) {
        m.tried = true;
        // The module stays loaded once open: its sessions may outlive any caller.
        m.table.store(Host_LibraryOpenModuleTable<RunnerNetModuleTable>(kNetModuleName, "RunnerNetModule_Table"),
                      std::memory_order_release);
    }
    return m.table.load(std::memory_order_acquire);
}

}  // namespace

HostHttpOutcome Host_HttpPerform(const HostHttpRequest& request, HostHttpSink* sink) {
    if (const RunnerNetModuleTable* t = NetTable()) return t->httpPerform(request, sink);
    return {HostHttpStage::Connect, kNetModuleMissing};
}

void Host_HttpShutdown() {
    // A module never opened has no cookie store to release: shutting down does not load it.
    if (const RunnerNetModuleTable* t = NetState().table.load(std::memory_order_acquire)) t->httpShutdown();
}

HostTls* HostTls_StartClient(HostSocket socket, const char* hostName, bool verify, const char* caFile) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr ? t->tlsStartClient(socket, hostName, verify, caFile) : nullptr;
}

HostTls* HostTls_StartServer(HostSocket socket, const char* certificatePem, const char* keyPem) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr ? t->tlsStartServer(socket, certificatePem, keyPem) : nullptr;
}

// A session exists only once the module made it, so the calls on one find the table open.
int HostTls_Handshake(HostTls* tls) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr && tls != nullptr ? t->tlsHandshake(tls) : -1;
}

int64_t HostTls_Send(HostTls* tls, const void* data, size_t length) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr && tls != nullptr ? t->tlsSend(tls, data, length) : HOST_TLS_FAILED;
}

int64_t HostTls_Receive(HostTls* tls, void* data, size_t capacity) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr && tls != nullptr ? t->tlsReceive(tls, data, capacity) : HOST_TLS_FAILED;
}

int64_t HostTls_Pending(HostTls* tls) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr && tls != nullptr ? t->tlsPending(tls) : 0;
}

void HostTls_Free(HostTls* tls) {
    if (tls == nullptr) return;
    if (const RunnerNetModuleTable* t = NetTable()) t->tlsFree(tls);
}

bool HostTls_MakeSelfSigned(const char* commonName, std::string* certificatePem, std::string* keyPem) {
    const RunnerNetModuleTable* t = NetTable();
    return t != nullptr && t->tlsMakeSelfSigned(commonName, certificatePem, keyPem);
}
