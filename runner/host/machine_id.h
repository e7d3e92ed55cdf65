// The machine's identifier: the text of /etc/machine-id, which the system writes once when
// it is installed.
#pragma once

#include <optional>
#include <string>

// The machine identifier (surrounding white space removed), or nothing when it cannot be
// read or is empty.
std::optional<std::string> Host_ReadMachineId();
