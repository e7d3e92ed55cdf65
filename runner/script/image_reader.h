// Checked reading of one chunk of the loaded data image. A chunk's payload is a table of
// little-endian 32-bit words whose offsets point anywhere in the image (records, lists,
// zero-terminated texts). Every offset and count is tested against the image before a
// byte is read; the first failed read records a message naming the chunk, the record
// and the field, and every later read fails too, so a reader can stop at its leisure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The loaded data image: size bytes at data, kept for the whole run.
struct ImageSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class ImageReader {
public:
    // A reader of the payload at payloadOffset (payloadSize bytes) of image; fails at once
    // when the payload does not lie inside the image.
    ImageReader(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunkName);

    // Word index of the payload (4 x index + 4 must lie inside the payload).
    bool PayloadWord(uint64_t index, uint32_t* out, const char* what);
    // The word at offset of the image.
    bool Word(uint64_t offset, uint32_t* out, const char* what);
    // Word index of the record at recordOffset.
    bool RecordWord(uint32_t recordOffset, uint32_t index, uint32_t* out, const char* what);
    // The zero-terminated text at offset: null for offset 0; false when the offset lies
    // outside the image or the text runs to its end without a zero byte.
    bool Text(uint32_t offset, const char** out, const char* what);
    // Word index of the record as a text offset, read as Text.
    bool RecordText(uint32_t recordOffset, uint32_t index, const char** out, const char* what);
    // A list at offset: its count word, refused when above limit or when the count's words
    // after it do not fit inside the image. An offset of 0 is an empty list. Every entry
    // of every list read counts against a budget of one entry per four bytes of the image
    // (what a file whose lists share no entries can hold), so records that point at each
    // other again and again cannot make the reader build more than the image could hold.
    bool List(uint32_t offset, uint32_t limit, uint32_t* count, const char* what);
    // Counts entries against that budget (the payload's own table); false when spent.
    bool TakeEntries(uint64_t count, const char* what);

    // The record the next message names ("package 2, file 0").
    void SetContext(std::string context) { context_ = std::move(context); }
    // Records a failure with the given explanation (the first one is kept); false.
    bool Fail(const std::string& explanation, const char* what);
    bool Failed() const { return failed_; }
    // "<chunk>: <record>: <field> ...", empty while nothing failed.
    const std::string& Error() const { return error_; }

private:
    ImageSpan image_;
    size_t payloadOffset_ = 0;
    size_t payloadSize_ = 0;
    const char* chunk_;
    std::string context_;
    std::string error_;
    uint64_t entriesLeft_ = 0;
    bool failed_ = false;
};
