/*
 * Reads only the first line and trims it; a blank first line gives nothing, whatever follows it.
 */
#include "host/machine_id.h"

#include <fstream>

std::optional<std::string> Host_ReadMachineId() {
    std::ifstream file("/etc/machine-id");
    if (!file) return std::nullopt;
    std::string text;
    std::getline(file, text);
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
