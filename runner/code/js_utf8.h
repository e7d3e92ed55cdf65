// The UTF-8 step of the script-object operations: the number parser's white-space walk
// and the code-point order of string comparison. Continuation bytes are taken as they
// come, without validation, but never past the text's terminating NUL.
#pragma once

#include <cstdint>

// Decodes one UTF-8 sequence at *text and moves *text past it. A byte below 0x80 is
// itself (the NUL included: the caller stops at the end). A lead byte 0xF0 and above
// starts four bytes, 0xE0 to 0xEF three, 0xC0 to 0xDF two; a stray continuation byte
// (0x80 to 0xBF) is read by its bit 0x10 (four bytes) or 0x20 (three), else two. A NUL
// met where a continuation byte should be ends the sequence there without being
// consumed; the missing bytes count as zero bits. A null *text gives 0 and stays.
uint32_t UTF8_DecodeNext(const char** text);
