// The script interface of the rollback layer: the rollback_* built-in functions (the
// "Multiplayer.." group) and the read-only rollback built-in variables.
#pragma once

#include <string>

// Adds the 20 built-in functions in their fixed order.
void Rollback_RegisterFunctions();
// Adds the 6 read-only built-in variables.
void Rollback_RegisterVariables();
// The text after the first "=" of the first program argument (from the second on) that
// begins with key and holds "="; empty when none does.
std::string CommandLine_GetOption(const char* key);
// The host name of the rollback API service ("api_env" on the command line replaces it).
const std::string& Rollback_ApiHost();
