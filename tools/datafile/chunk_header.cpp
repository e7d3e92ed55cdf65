/*
 * Encodes the game header and the two layouts of the options chunk as flat runs of fields, where
 * the position of a field follows from everything written before it. For the header,
 * Gen8_RoomOrderOffset states where the room order lands for each format version, and
 * WriteVersionedTail produces that layout, so the two must change together.
 */
#include "datafile/chunk_header.h"

namespace datafile {

// Counts from the start of the chunk's data to the room count word. Version 12, for example, has
// 44 bytes of common fields, 56 up to +100, then 4 for the display name, 8 zero bytes and 8 for
// the feature mask, giving 120.
uint32_t Gen8_RoomOrderOffset(uint8_t formatVersion) {
    if (formatVersion < 8) return 44;
    if (formatVersion < 10) return 100;
    if (formatVersion == 10) return 104;
    if (formatVersion == 11) return 112;
    if (formatVersion == 12) return 120;
    if (formatVersion == 13) return 124;
    return 128;
}

static void WriteRoomOrder(ChunkWriter& c, const Gen8Chunk& h) {
    // An override changes only the count word; all the rooms in the list are still written.
    c.U32(h.roomCountOverride.value_or(static_cast<uint32_t>(h.roomOrder.size())));
    for (uint32_t room : h.roomOrder) c.U32(room);
}

// The fields from +44 on, each present only from the version that introduced it; the room
// order takes the place of the first field the version does not have.
static void WriteVersionedTail(ChunkWriter& c, const Gen8Chunk& h) {
    const uint8_t v = h.formatVersion;
    if (v < 8) {
        WriteRoomOrder(c, h);
        return;
    }
    c.I32(h.runtimeGeneration).Zeros(12);
    c.U32(h.windowWidth).U32(h.windowHeight).U32(h.windowFlags).Zeros(28);
    if (v >= 10) c.Str(h.displayName);
    if (v >= 11) c.Zeros(8);
    if (v >= 12) c.U64(h.featureMask);
    if (v >= 13) c.U32(0);
    if (v >= 14) c.U32(0);
    WriteRoomOrder(c, h);
    // These 44 bytes come after the room list, so their position depends on its length: with 3
    // rooms they start at 128 + 4 + 12 = 144.
    if (v >= 14) {
        for (int i = 0; i < 5; ++i) c.U64(0);
        c.F32(h.gameSpeed);
    }
}

// Taking the id as a parameter lets the same header body be written under another chunk name.
ChunkWriter& Gen8_EncodeAs(ImageBuilder& builder, const Gen8Chunk& h, std::string_view id) {
    ChunkWriter& c = builder.AddChunk(id);
    c.U8(h.debuggerOff).U8(h.formatVersion).U16(h.unused2).U32(h.unused4);
    c.Str(h.configName).U32(h.lastInstanceId).U32(h.lastTileId).U32(h.gameId);
    for (uint8_t b : h.guid) c.U8(b);
    c.Str(h.gameName);
    WriteVersionedTail(c, h);
    return c;
}

ChunkWriter& Gen8_Encode(ImageBuilder& builder, const Gen8Chunk& header) {
    return Gen8_EncodeAs(builder, header, "GEN8");
}

static void WriteConstants(ChunkWriter& c, const std::vector<OptionConstant>& constants) {
    c.U32(static_cast<uint32_t>(constants.size()));
    for (const OptionConstant& k : constants) c.Str(k.name).Str(k.value);
}

// The zero runs hold the places of the fields after them and must keep their lengths; the constant
// count lands at +60.
ChunkWriter& Optn_Encode(ImageBuilder& builder, const OptnChunk& o) {
    ChunkWriter& c = builder.AddChunk("OPTN");
    c.I32(o.marker).I32(o.layoutVersion).U32(o.flags).U32(o.flagsHigh);
    c.U32(o.scale).U32(o.windowColour).Zeros(12);
    c.U32(o.valueA).U32(o.valueB).Zeros(8);
    c.Str(o.optionString).U32(o.countC);
    WriteConstants(c, o.constants);
    return c;
}

// Uses the same chunk id as Optn_Encode with a different field order, so the caller has to choose
// the layout that suits the file.
ChunkWriter& OptnOld_Encode(ImageBuilder& builder, const OptnOldChunk& o) {
    ChunkWriter& c = builder.AddChunk("OPTN");
    c.U32(o.fullScreen).U32(o.flag1).U32(o.audioEnabled).U32(o.flag3);
    c.U32(o.showCursor).U32(o.scale).U32(o.flag5).U32(o.flag6);
    c.U32(o.windowColour).Zeros(16);
    c.U32(o.flag8).U32(o.valueA).U32(o.altEnterSwitching);
    for (uint32_t f : o.flag10to14) c.U32(f);
    c.U32(o.valueB).U32(o.noTickWhileInactive).U32(o.flag16).Zeros(8);
    c.Str(o.optionString).U32(o.flag17).U32(o.countC).U32(o.flag18).U32(0);
    c.U32(o.flag20).U32(o.errorsFatal).U32(o.flag22).U32(o.flag23);
    WriteConstants(c, o.constants);
    return c;
}

}  // namespace datafile
