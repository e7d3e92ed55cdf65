// The seed corpus of the data-file fuzz target, written with the data-file writer: sound
// files in both layouts that reach every reader, and one file per kind of damage.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/page_encoder.h"
#include "loader_test_support.h"

namespace loadseeds {

// The game the fuzz target's compiled table matches: codes "qvl_Script_fuzz" and
// "qvl_Object_o_fuzz_Step_0".
inline void AddCode(datafile::ImageBuilder& b, bool newLayout, datafile::Label bytecodeAt,
                    std::vector<uint8_t> bytecode) {
    datafile::CodeChunk code;
    code.newLayout = newLayout;
    datafile::CodeEntry first;
    first.name = "qvl_Script_fuzz";
    first.bytecode = std::move(bytecode);
    // The caller's label is tied to the start of this entry's bytecode, so the VARI and FUNC
    // entries written later can name an occurrence as label plus offset, whatever place the
    // bytecode gets in the file.
    first.bytecodeAt = bytecodeAt;
    datafile::CodeEntry second;
    second.name = "qvl_Object_o_fuzz_Step_0";
    second.bytecode = std::vector<uint8_t>(8, 0);
    // The order fixes the code indices: the script is code 0 and the object event code 1.
    // FullGame's GLOB, SCPT and KWEN chunks use these numbers, so swapping the entries means
    // changing them too.
    code.entries = {first, second};
    datafile::Code_Encode(b, code);
}

// A file with every chunk the loader reads itself, in the layouts of version.
inline std::vector<uint8_t> FullGame(uint8_t version) {
    // One flag picks the layout for CODE, VARI, FUNC and both chain kinds, so they cannot disagree
    // within a file: version 15 gives the new layout, 14 the old one.
    const bool newLayout = version >= 15;
    datafile::ImageBuilder b;
    const datafile::Label code = b.NewLabel();
    datafile::Gen8Chunk header = loadtest::Header(version);
    // Both rooms written at the end are listed, in the reverse of their index order.
    header.roomOrder = {1, 0};
    datafile::Gen8_Encode(b, header);
    datafile::Optn_Encode(b, datafile::OptnChunk{});
    std::vector<uint8_t> bytecode(32, 0);
    bytecode[3] = 0x10;
    bytecode[7] = 0x51;
    const auto vKind = newLayout ? datafile::ChainKind::VariNew : datafile::ChainKind::VariOld;
    const auto fKind = newLayout ? datafile::ChainKind::FuncNew : datafile::ChainKind::FuncOld;
    // The chains are threaded before AddCode, which takes its own copy of the bytecode; a later
    // change to this vector would not reach the file. The occurrences at 0 and 8 must agree with
    // the count of 2 and the first occurrence at offset 0 that entry v gives below.
    datafile::Chain_Write(bytecode, {0, 8}, vKind);
    // A chain of one occurrence, matching entry f below: count 1, first occurrence at offset 16.
    datafile::Chain_Write(bytecode, {16}, fKind);
    AddCode(b, newLayout, code, bytecode);
    datafile::VariChunk vari;
    vari.newLayout = newLayout;
    vari.globalCount = 1;
    datafile::VariEntry v;
    v.name = "fuzz_var";
    v.occurrenceCount = 2;
    v.firstOccurrence = datafile::Target::At(code, 0);
    datafile::VariEntry w;
    w.name = "fuzz_other";
    // The second and third entries share a name and set no occurrences, so the table holds a
    // duplicate name beside one that has a real chain.
    vari.entries = {v, w, w};
    datafile::Vari_Encode(b, vari);
    datafile::FuncChunk func;
    func.newLayout = newLayout;
    datafile::FuncEntry f;
    f.name = "@@This@@";
    f.occurrenceCount = 1;
    f.firstOccurrence = datafile::Target::At(code, 16);
    func.entries = {f};
    func.codeLocals = {datafile::CodeLocals{"qvl_Script_fuzz", {"a", "b"}}};
    datafile::Func_Encode(b, func);
    datafile::Glob_Encode(b, {0});
    datafile::Kwen_Encode(b, {1});
    datafile::Scpt_Encode(b, {datafile::ScriptEntry{"qvl_Script_fuzz", 0, false}});
    datafile::TexturePageItem item;
    // The two entries name the pages in crossed order: entry 0 uses page 1, which carries an
    // image, and entry 1 uses page 0, which has only a size.
    item.texturePage = 1;
    datafile::TexturePageItem other;
    other.texturePage = 0;
    datafile::Tpag_Encode(b, {item, other});
    datafile::TexturePage external;
    external.width = 256;
    external.height = 128;
    datafile::TexturePage embedded;
    embedded.width = 4;
    embedded.height = 4;
    // The bytes begin like a PNG but break off from its signature after four bytes, so they are
    // image data to locate, not a picture that decodes.
    embedded.image = std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3, 4};
    datafile::Txtr_Encode(b, {external, embedded});
    datafile::Feat_Encode(b, {std::string("fuzz_feature")});
    b.AddRawChunk("NINE", {0, 0, 0, 0});
    datafile::RoomEntry room0;
    room0.name = "room0";
    datafile::RoomEntry room1;
    room1.name = "room1";
    datafile::Room_Encode(b, {room0, room1});
    // Strings are placed once the chunks that name them have been encoded, and Build comes last.
    b.PlaceStrings();
    return b.Build();
}

// The seeds by file name.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds() {
    // Each name is a file name in the corpus and also the name of a parameterized test, so it must
    // be unique and hold only letters, digits and underscores. Changing a seed's bytes makes the
    // corpus comparison fail until the files are rewritten.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("minimal", loadtest::MinimalFile());
    seeds.emplace_back("full_new_layout", FullGame(15));
    seeds.emplace_back("full_old_layout", FullGame(14));
    std::vector<uint8_t> wrongSize = loadtest::MinimalFile();
    // Byte 4 is the low byte of the size word after the four-byte form tag. Flipping its bit of
    // value 4 puts the size off by one word, up or down, while the file keeps its length.
    wrongSize[4] ^= 4;
    seeds.emplace_back("wrong_form_size", wrongSize);
    seeds.emplace_back("chunk_past_end", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           // The chunk claims 1048576 bytes but carries four.
                           b.AddRawChunk("JUNK", {1, 2, 3, 4}).OverrideSizeWord(1 << 20);
                       }));
    seeds.emplace_back("unknown_chunk", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           b.AddRawChunk("WHAT", {1, 2, 3, 4});
                       }));
    seeds.emplace_back("page_entry_naming_no_page", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           datafile::TexturePageItem stray;
                           // The TXTR chunk below holds one page, so 0 is the only index that
                           // names a page and 9 names none.
                           stray.texturePage = 9;
                           datafile::Tpag_Encode(b, {stray});
                           datafile::Txtr_Encode(b, {datafile::TexturePage{}});
                       }));
    seeds.emplace_back("textures_before_pages", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           // TXTR comes before TPAG here, the reverse of the order in FullGame.
                           datafile::Txtr_Encode(b, {datafile::TexturePage{}});
                           datafile::Tpag_Encode(b, {datafile::TexturePageItem{}});
                       }));
    seeds.emplace_back("embedded_images", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           const datafile::Label entry = b.NewLabel();
                           datafile::TexturePageItem item;
                           item.sourceWidth = item.targetWidth = item.frameWidth = 2;
                           item.sourceHeight = item.targetHeight = item.frameHeight = 2;
                           // Ties the label to this page entry; both EMBI names below point at it,
                           // so two embedded images share one entry.
                           item.at = entry;
                           datafile::Tpag_Encode(b, {item});
                           datafile::Embi_Encode(b, {{"pt_shape_disk", entry}, {"fallbacktexture", entry}});
                           datafile::TexturePage page;
                           // Four pixels fill the 2 by 2 page, the same size the page entry gives
                           // for its source, target and frame.
                           const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
                           page.image = PageEncoder_Raw32(px, 2, 2);
                           datafile::Txtr_Encode(b, {page});
                       }));
    seeds.emplace_back("unterminated_string", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           datafile::ChunkWriter& strg = b.AddChunk("STRG");
                           const datafile::Label record = b.NewLabel();
                           // Written by hand as a count of 1, the record's offset and a length of
                           // 3. Four letters follow, so the byte after the third, where the
                           // terminating zero belongs, is 'd'.
                           strg.U32(1).Offset(datafile::Target::At(record)).Mark(record).U32(3);
                           strg.Bytes(std::vector<uint8_t>{'a', 'b', 'c', 'd'});
                       }));
    seeds.emplace_back("vari_under_32_bytes", loadtest::MinimalFile([](datafile::ImageBuilder& b) {
                           b.AddRawChunk("VARI", std::vector<uint8_t>(20, 0));
                       }));
    // The empty first argument adds no chunks. Header() lists room 0, so the order has to be
    // cleared; the file still contains both rooms.
    seeds.emplace_back("empty_room_order", loadtest::MinimalFile({}, [] {
                           datafile::Gen8Chunk h = loadtest::Header();
                           h.roomOrder.clear();
                           return h;
                       }()));
    return seeds;
}

}  // namespace loadseeds
