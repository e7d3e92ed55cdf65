// What the console's command scripts share: the argument words, the count check and the
// NoParam line.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "ezconsole.h"

namespace ezconsole {

// The argument words (an array of strings) as texts.
std::vector<std::string> Words(CompiledFrame& f, const RValue& words);
// console_check_params_count(name, count, least, most): false (message logged) when outside.
bool CheckCount(CompiledFrame& f, const char* name, size_t count, double least, double most);
// The NoParam line for a word the command does not know, as Error.
void NoParam(CompiledFrame& f, const char* name, size_t count, const std::string& word);

}  // namespace ezconsole
