// A reading position that walks records laid out back to back in the loaded data image (the
// sequence and curve records, whose sizes are only known once read). Every read goes
// through the chunk's checked reader: past the image it fails with the reader's message,
// and every later read fails too.
#pragma once

#include <cstdint>

#include "script/image_reader.h"

// The entry list of a chunk whose payload is a word that is not read, the entry count and one
// entry offset per entry: the count, refused when the payload cannot hold that many offsets.
bool ChunkEntries_Count(ImageReader& reader, size_t payloadSize, uint32_t* count, const char* what);
// Entry i's offset of such a list.
bool ChunkEntries_Offset(ImageReader& reader, uint32_t i, uint32_t* offset);

class ImageCursor {
public:
    // A cursor at file offset position.
    ImageCursor(ImageReader& reader, uint64_t position) : reader_(reader), position_(position) {}

    // The next word as unsigned, signed, float, or a text reference (null for 0).
    bool Word(uint32_t* out, const char* what);
    bool I32(int32_t* out, const char* what);
    bool F32(float* out, const char* what);
    bool Text(const char** out, const char* what);
    // Moves to the next multiple of 4 counted from the start of the file.
    void AlignTo4() { position_ = (position_ + 3) & ~uint64_t{3}; }
    // True when count records of recordSize bytes from here lie inside the image (nothing
    // is consumed); the count is also charged against the reader's entry budget, so
    // records that claim more entries than the image can hold are refused before anything
    // is made for them.
    bool Fits(uint64_t count, uint64_t recordSize, const char* what);
    // The next word as the count of records of at least recordSize bytes each: refused when
    // negative or when the records cannot fit in the image (as Fits).
    bool Count(int32_t* count, uint64_t recordSize, const char* what);

    uint64_t Position() const { return position_; }
    ImageReader& Reader() { return reader_; }

private:
    ImageReader& reader_;
    uint64_t position_;
};
