// The networking built-ins: sockets and servers in the socket table, connects, sends,
// name resolution, time-outs and the network settings. Results reach the game as network
// events (68) from the step's network service.
#pragma once

// Empties the socket table and registers the seventeen built-ins in their fixed order.
void Network_Register();
// Installs the step's network service and the "-networkdebug" dump setting.
void Network_InstallServices(bool networkDebug);
