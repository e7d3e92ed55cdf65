// The text form of the data structures (ds_*_write and ds_*_read): the hexadecimal text of
// a little-endian byte stream holding a version, the kind's layout and value records. The
// writers produce the third version of their kind; the readers accept the first three and
// a legacy flag for texts of an older layout.
//
// A text is untrusted. A text that ends early reads zeros: records past its end are real
// 0 and counts past its end 0, and such a read succeeds. What a count may ask for beyond
// the records the text could still hold is capped (DS_TEXT_MAX_MISSING_RECORDS), so a
// short text cannot make a huge allocation; array nesting is capped too. A refused text
// leaves the structure as it was (nothing is read into the structure until the whole text
// has been read), except a map, which is emptied first.
#pragma once

#include <cstdint>
#include <vector>

#include "code/value.h"

class CStream;

// The deepest array nesting a text may hold, and the deepest a writer descends; deeper
// arrays are written empty.
constexpr int32_t DS_TEXT_MAX_DEPTH = 64;

// The most records a count may ask for beyond those the rest of a text could hold (they
// read as real 0); a larger count refuses the text.
constexpr int32_t DS_TEXT_MAX_MISSING_RECORDS = 1 << 16;

// Reading modes of a value record.
enum DsReadMode : int32_t {
    DS_READ_CURRENT = 0,  // third versions
    DS_READ_LEGACY = 1,   // the read built-in's legacy flag: every record a string
    DS_READ_FIRST = 2,    // first versions
    DS_READ_SECOND = 3,   // second versions
};

// Writes the value record of value (its kind's low 24 bits, then its content). Kinds without
// a record print "Attempting to WriteValue for unsupported type %d\n" on the debug console.
void DsText_WriteValue(CStream* stream, const RValue* value);
// Reads one value record into value (fresh storage: nothing released). False when the
// record cannot be read safely (a count refused by DsText_ReadCount, nesting past
// DS_TEXT_MAX_DEPTH); value then holds nothing that needs releasing.
bool DsText_ReadValue(RValue* value, CStream* stream, int32_t mode);
// The reading mode of a version of a kind whose versions are base + 1 to base + 3 (legacy
// overrides), or -1 when the version is outside that range.
int32_t DsText_ModeFor(int32_t version, int32_t base, bool legacy);
// Reads a count field: false when it is negative or asks for more than
// DS_TEXT_MAX_MISSING_RECORDS records beyond those of at least minRecordBytes that the
// rest of the stream could hold.
bool DsText_ReadCount(CStream* stream, int32_t minRecordBytes, int32_t* count);
// Releases every value of values and empties it.
void DsText_ReleaseAll(std::vector<RValue>* values);
