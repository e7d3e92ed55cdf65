// The network module's one export. The module is built with hidden symbols, so the table
// names the module's own functions even where the runner defines the same names.
#include "host/net_module.h"

extern "C" [[gnu::visibility("default")]] const RunnerNetModuleTable* RunnerNetModule_Table() {
    static const RunnerNetModuleTable table{Host_HttpPerform,      Host_HttpShutdown, HostTls_StartClient,
                                            HostTls_StartServer,   HostTls_Handshake, HostTls_Send,
                                            HostTls_Receive,       HostTls_Pending,   HostTls_Free,
                                            HostTls_MakeSelfSigned};
    return &table;
}
