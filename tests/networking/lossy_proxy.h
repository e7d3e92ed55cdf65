// A UDP forwarder on loopback that drops a share of the datagrams it passes between two
// ports (deterministic for a seed): the lossy network of the reliable-UDP tests and
// benchmarks.
#pragma once

#include <random>

#include "host/socket.h"

namespace net_test {

// Forwards datagrams between two ports on loopback, dropping a share of them.
class LossyProxy {
public:
    LossyProxy(double loss, int seed) : loss_(loss), random_(seed) {
        socket_ = HostSocket_Create(false, 4);
        HostSocket_Bind(socket_, HostAddress_Loopback(4, 0));
        HostSocket_SetNonBlocking(socket_, true);
        HostAddress local;
        HostSocket_LocalAddress(socket_, &local);
        port = local.port;
    }
    ~LossyProxy() { HostSocket_Close(socket_); }
    void Connect(int a, int b) {
        portA_ = a;
        portB_ = b;
    }
    void Pump() {
        uint8_t bytes[70000];
        HostAddress from;
        for (int n = 0; n < 64; ++n) {
            const int64_t got = HostSocket_ReceiveFrom(socket_, bytes, sizeof bytes, &from);
            if (got < 0) return;
            if (std::uniform_real_distribution<double>(0, 1)(random_) < loss_) continue;
            const int to = from.port == portA_ ? portB_ : portA_;
            HostSocket_SendTo(socket_, bytes, static_cast<size_t>(got),
                              HostAddress_Loopback(4, static_cast<uint16_t>(to)));
        }
    }
    int port = 0;

private:
    HostSocket socket_ = HOST_SOCKET_INVALID;
    double loss_;
    std::mt19937 random_;
    int portA_ = 0, portB_ = 0;
};

}  // namespace net_test
