// Writes the runner's built-in image table as a C++ source: a 32-bit count, count pairs of
// (size, offset from the table's start), then the images. Images 0..14 are 64 x 64 "fioq"
// shapes, 15 the 256 x 128 "fioq" debug font, 16 a 64 x 64 PNG particle texture. The shapes
// and the sheet are stored losslessly compact rather than raw: a game draws with one or two
// of them, and the whole table then fits in a few pages of the program instead of 380 KB
// of which the system maps 64 KiB around each image read.
//
//   make_builtin_images <output.cpp>
#include <cstdio>
#include <fstream>
#include <vector>

#include "builtin_images/builtin_shapes.h"
#include "datafile/page_encoder.h"
#include "datafile/page_png.h"

static void PutWord(std::vector<uint8_t>* out, size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = static_cast<uint8_t>(word >> (8 * i));
}

static std::vector<uint8_t> Table() {
    std::vector<std::vector<uint8_t>> images;
    for (int32_t n = 0; n < 15; ++n) {
        const ShapeImage shape = BuiltinShape(n);
        images.push_back(PageEncoder_Qoif(shape.pixels.data(), uint16_t(shape.width), uint16_t(shape.height)));
    }
    const ShapeImage font = BuiltinDebugFont();
    images.push_back(PageEncoder_Qoif(font.pixels.data(), uint16_t(font.width), uint16_t(font.height)));
    const ShapeImage particle = BuiltinParticleTexture();
    images.push_back(
        PageEncoder_Png(particle.pixels.data(), uint32_t(particle.width), uint32_t(particle.height)));

    std::vector<uint8_t> table(4 + 8 * images.size());
    PutWord(&table, 0, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        PutWord(&table, 4 + 8 * i, uint32_t(images[i].size()));
        PutWord(&table, 8 + 8 * i, uint32_t(table.size()));
        table.insert(table.end(), images[i].begin(), images[i].end());
    }
    return table;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_builtin_images <output.cpp>\n");
        return 1;
    }
    const std::vector<uint8_t> table = Table();
    if (table.empty()) return 1;
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Written by make_builtin_images: the runner's built-in image table.\n"
        << "#include \"image/builtin_images.h\"\n\n"
        << "alignas(4) const uint8_t kBuiltinImageTable[] = {";
    for (size_t i = 0; i < table.size(); ++i) out << (i % 24 == 0 ? "\n" : "") << unsigned(table[i]) << ",";
    out << "\n};\nconst size_t kBuiltinImageTableSize = " << table.size() << ";\n";
    return out.good() ? 0 : 1;
}
