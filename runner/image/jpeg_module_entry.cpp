// The JPEG module itself: libjpeg's decoding behind the module's table. Built with hidden
// symbols, so only the table is exported.
#include "image/image_jpeg.h"
#include "image/jpeg_module.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "image/image_limits.h"

namespace {

// The error manager: the library's errors jump back to the decode instead of exiting.
struct ReturningError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<ReturningError*>(info->err)->jump, 1);
}
void NoMessage(j_common_ptr) {}

// Called by the library as it works through the data: a progressive image may hold any
// number of scans, each costing a pass over the whole image, so an image past the scan
// limit is given up (the library's documentation asks this of decoders of outside data).
void CountScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > JPEG_MAX_SCANS) ErrorExit(info);
}

// The memory source: the whole block is offered at once.
const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Nothing more to give: an end marker finishes the image rather than reading past the block.
boolean FillInput(j_decompress_ptr info) {
    info->src->next_input_byte = kEndMarker;
    info->src->bytes_in_buffer = sizeof kEndMarker;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    while (static_cast<size_t>(count) > src->bytes_in_buffer) {
        count -= static_cast<long>(src->bytes_in_buffer);
        FillInput(info);
        if (src->next_input_byte == kEndMarker) return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void SetMemorySource(j_decompress_ptr info, jpeg_source_mgr* src, const uint8_t* data, size_t size) {
    src->init_source = InitSource;
    src->fill_input_buffer = FillInput;
    src->skip_input_data = SkipInput;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
    info->src = src;
}

// One row of the library's output as 32-bit pixels (images the library cannot give as RGBA:
// four channels pass unchanged, other counts stay 0).
void ConvertRow(const JSAMPLE* in, int components, uint32_t width, uint8_t* out) {
    if (components != 4) return;
    std::memcpy(out, in, size_t(width) * 4u);
}

// A decompressor record whose errors return to Decode's jump point and print nothing.
void PrepareQuietErrors(jpeg_decompress_struct* info, ReturningError* error) {
    std::memset(info, 0, sizeof *info);
    info->err = jpeg_std_error(&error->base);
    error->base.error_exit = ErrorExit;
    error->base.output_message = NoMessage;
}

// Header to last row. Only plain locals live across the jump point: the pixel and row
// blocks are the caller's.
// With no pixel block (pixels null) only the header is read.
bool Decode(jpeg_decompress_struct* info, ReturningError* error, jpeg_source_mgr* src, const uint8_t* data,
            size_t size, std::unique_ptr<uint32_t[]>* pixels, std::vector<JSAMPLE>* row) {
    if (setjmp(error->jump)) return false;
    jpeg_progress_mgr* progress = info->progress;  // creating the decompressor clears it
    jpeg_create_decompress(info);
    info->progress = progress;
    SetMemorySource(info, src, data, size);
    int header = JPEG_HEADER_TABLES_ONLY;
    for (int tries = 0; header == JPEG_HEADER_TABLES_ONLY && tries < 64; ++tries)
        header = jpeg_read_header(info, FALSE);
    if (header != JPEG_HEADER_OK) return false;
    if (pixels == nullptr) return true;
    if (!Image_OutsideSizeAllowed(info->image_width, info->image_height)) return false;
    // Grey and colour images come out of the library as RGBA rows, straight into the block.
    const bool direct = info->num_components == 1 || info->num_components == 3;
    if (direct) info->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    const uint32_t w = info->output_width, h = info->output_height;
    const int components = info->output_components;
    if (!Image_OutsideSizeAllowed(w, h) || (direct && components != 4)) return false;
    pixels->reset(direct ? new uint32_t[size_t(w) * h] : new uint32_t[size_t(w) * h]());
    if (!direct) row->resize(size_t(w) * size_t(components));
    while (info->output_scanline < h) {
        const uint32_t y = info->output_scanline;
        uint8_t* out = reinterpret_cast<uint8_t*>(pixels->get() + size_t(y) * w);
        JSAMPROW rows[1] = {direct ? out : row->data()};
        if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
        if (!direct) ConvertRow(row->data(), components, w, out);
    }
    jpeg_finish_decompress(info);
    return true;
}

bool GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    jpeg_decompress_struct info;
    ReturningError error;
    PrepareQuietErrors(&info, &error);
    jpeg_source_mgr src;
    const bool ok = Decode(&info, &error, &src, data, size, nullptr, nullptr);
    const uint32_t w = info.image_width, h = info.image_height;
    jpeg_destroy_decompress(&info);
    if (!ok || w > INT32_MAX || h > INT32_MAX) return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

uint32_t* Read(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    jpeg_decompress_struct info;
    ReturningError error;
    PrepareQuietErrors(&info, &error);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = CountScans;
    info.progress = &progress;
    jpeg_source_mgr src;
    std::unique_ptr<uint32_t[]> pixels;
    std::vector<JSAMPLE> row;
    const bool ok = Decode(&info, &error, &src, data, size, &pixels, &row);
    const uint32_t w = info.output_width, h = info.output_height;
    jpeg_destroy_decompress(&info);
    if (!ok) return nullptr;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels.release();
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const RunnerJpegModuleTable* RunnerJpegModule_Table() {
    static const RunnerJpegModuleTable table{Read, GetSize};
    return &table;
}
