// A readable description of a data file: the chunk list and the decoded records of the chunks
// the writer knows (for `mkdatafile dump` and for looking at fixtures). It reads from the chunk
// tables on its own, checks every offset, and describes damage instead of failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

struct DumpOptions {
    bool records = true;      // decode the records of known chunks, not only the chunk list
    bool disassemble = true;  // list the instructions of each new-layout code entry
};

// Describe the image into *out; returns false when the container or a decoded record is damaged
// (the text then says where).
bool Datafile_Dump(const uint8_t* data, size_t size, const DumpOptions& options, std::string* out);
// The same for a whole file's bytes.
bool Datafile_Dump(const std::vector<uint8_t>& image, const DumpOptions& options, std::string* out);

}  // namespace datafile
