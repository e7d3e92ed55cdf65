// The rollback layer's own diagnostic log. It is off unless the environment variable
// "ggpo_log" asks for it; with "ggpo_log_file" as well, lines go to "log-<pid>.log" in the
// working directory instead of standard output. Every line is stamped with the time since
// the log's first line. Both switches are read once per process.
#pragma once

// Writes one printf-style message when the log is on; the format supplies its line ends.
[[gnu::format(printf, 1, 2)]] void rollback_log(const char* format, ...);

// True when the environment variable exists and holds a nonzero number (leading digits
// read as by atoi) or the word "true" in any case.
bool Rollback_EnvFlag(const char* name);

// The prefix of a line written elapsedMillis after the first one: "S.mmm : ".
void Rollback_LogPrefix(unsigned elapsedMillis, char* out, int outSize);
