/*
 * Finds the reader of a chunk identifier by a linear search of one constant table. Subsystem
 * readers that already have the common signature stand in the table directly; the static wrappers
 * adapt the others, feeding them fields of the shared loader state or the image as writable bytes.
 * That state also carries results between chunks: TPAG's entries go to the TXTR reader, and TXTR's
 * texture ids are mapped to the texture groups whichever of TXTR and TGIN is read first. CODE
 * relies on the entry offsets and lengths the first pass left there.
 */
#include "loader/chunk_table.h"

#include <span>

#include "background/background.h"
#include "code/code.h"
#include "code/console.h"
#include "code/vm_run.h"
#include "graphics/layer_effect_defs.h"
#include "font/font_table.h"
#include "graphics_api/shader_table.h"
#include "loader/code_chunk.h"
#include "loader/data_file.h"
#include "loader/loader_internal.h"
#include "loader/loader_state.h"
#include "loader/reference_chunks.h"
#include "loader/table_chunks.h"
#include "loader/texture_chunk.h"
#include "object/object_chunk.h"
#include "option/header.h"
#include "option/options.h"
#include "particle/particle_chunk.h"
#include "particle/particle_draw.h"
#include "path/path_chunk.h"
#include "room/room_table.h"
#include "script/script.h"
#include "sound/sound_chunks.h"
#include "sprite/embedded_images.h"
#include "sprite/sprite.h"
#include "sprite/texture_group.h"
#include "language/language_manager.h"
#include "tags/tag_manager.h"
#include "timeline/anim_curve_chunk.h"
#include "timeline/sequence_chunk.h"
#include "timeline/timeline_chunk.h"

// ---- The loader's own chunks -------------------------------------------------------------

// The loader's image as writable bytes (the readers below patch it in place).
static std::span<uint8_t> WritableImage() {
    // Views the loader's own memory, not a copy: what one reader patches is what later readers
    // see. Wrappers using it leave their image parameter unnamed, so they work only on the image
    // held in the loader state.
    return std::span<uint8_t>(Loader_State().image, Loader_State().size);
}

// The compiled game's code count, or -1 when no compiled game is loaded.
static int32_t CodeCountOrNone();

static bool ReadGLOB(ImageSpan image, size_t offset, size_t size, std::string* error) {
    return CodeIdList_Load(image, offset, size, "GLOB", CodeCountOrNone(), &Loader_State().globalScripts,
                           error);
}

static bool ReadKWEN(ImageSpan image, size_t offset, size_t size, std::string* error) {
    return CodeIdList_Load(image, offset, size, "KWEN", CodeCountOrNone(), &Loader_State().gameEndScripts,
                           error);
}

static bool ReadFUNC(ImageSpan, size_t offset, size_t size, std::string* error) {
    return FUNC_Load(WritableImage(), offset, size, error);
}

// Without a compiled game the code records run the entries' bytecode: each block is
// checked once it holds the new opcodes, and STRG's texts become the string constants.
static bool PrepareBytecode(std::string* error) {
    LoaderState& s = Loader_State();
    // With a compiled game nothing below runs: the bytecode stays unchecked and no string
    // constants are handed over.
    if (CompiledCode_GetInfo() != nullptr) return true;
    if (!CODE_CheckBytecode(ImageSpan{s.image, s.size}, s.newLayout, s.codeOffsets, s.codeLengths, error))
        return false;
    // Set only after every entry has passed; a refused file returns before this line.
    s.bytecodeChecked = true;
    // Emptied first so that a repeated read does not append: text i must stay string i of STRG,
    // the order in which the loop adds them.
    s.stringTexts.clear();
    for (uint32_t i = 0; i < s.stringOffsets.size(); ++i) s.stringTexts.push_back(Loader_GetString(i));
    VM_SetStrings(s.stringTexts);
    return true;
}

// The CODE chunk was checked by the first pass; here the old layout's opcodes are
// rewritten, once per image.
static bool ReadCODE(ImageSpan, size_t offset, size_t size, std::string* error) {
    LoaderState& s = Loader_State();
    // A second rewrite would translate opcodes that are already new: old 0x03 becomes 0x07, and
    // 0x07 taken as an old opcode would become 0x0B. The flag is also set for the new layout,
    // where the rewrite changes nothing.
    if (!s.codeFixedUp) {
        CODE_FixUp(WritableImage(), offset, size, s.newLayout, s.codeOffsets, s.codeLengths);
        s.codeFixedUp = true;
    }
    // Has to follow the rewrite, since the check expects new opcodes. It runs on each read, even
    // when the rewrite was skipped.
    return PrepareBytecode(error);
}

// Accepts the chunk with a console note and reads nothing from it, so a file carrying it still
// loads.
static bool ReadNINE(ImageSpan, size_t, size_t, std::string*) {
    DebugConsole_Printf("Nine-slice resource type not handled yet\n");
    return true;
}

static bool ReadTPAG(ImageSpan image, size_t offset, size_t size, std::string* error) {
    LoaderState& s = Loader_State();
    // The payload's place is recorded before the entries are read, so it is set even when
    // TPAG_Load fails.
    s.texturePagePayload = offset;
    s.texturePageSize = size;
    return TPAG_Load(image, offset, size, &s.texturePageEntries, error);
}

static bool ReadTXTR(ImageSpan, size_t offset, size_t size, std::string* error) {
    LoaderState& s = Loader_State();
    // Takes the entries ReadTPAG stored, which is why TPAG has to come earlier in the file.
    if (!TXTR_Load(WritableImage(), offset, size, s.texturePageEntries, &s.textureIds, error)) return false;
    // Mapping comes before assigning, here and in ReadTGIN: the groups must know the texture ids
    // before their textures are assigned.
    TextureGroups_MapTextureIds(s.textureIds);
    TextureGroups_AssignTextures();
    return true;
}

// Groups name pages by number: when the pages were read first, their ids are mapped now.
static bool ReadTGIN(ImageSpan image, size_t offset, size_t size, std::string* error) {
    if (!TextureGroups_Load(image, offset, size, error)) return false;
    // No ids yet means that ReadTXTR has not delivered any; it does the same mapping itself once
    // it has them.
    if (!Loader_State().textureIds.empty()) {
        TextureGroups_MapTextureIds(Loader_State().textureIds);
        TextureGroups_AssignTextures();
    }
    return true;
}

static bool ReadEMBI(ImageSpan, size_t offset, size_t size, std::string* error) {
    // The images must be in place before the particle shapes are set up, because the shapes look
    // for replacements among them.
    if (!EmbeddedImages_Load(WritableImage(), offset, size, error)) return false;
    ParticleShapes_Init();  // "pt_shape_*" images replace the built-in particle shapes
    return true;
}

static bool ReadFEAT(ImageSpan image, size_t offset, size_t size, std::string* error) {
    return FEAT_Load(image, offset, size, &Loader_State().featureNames, error);
}

// ---- Chunks read by other subsystems -------------------------------------------------------

static bool ReadGEN8(ImageSpan image, size_t offset, size_t size, std::string* error) {
    return GEN8_Load(image, offset, size, error);
}

// Audio groups load only when the options say audio is enabled.
static bool ReadAGRP(ImageSpan image, size_t offset, size_t size, std::string* error) {
    // Returning true skips the chunk without refusing the file. The option is tested when this
    // chunk is reached, so a later change to it does not bring the groups in.
    if (!Options_Has(kOptionAudioEnabled)) return true;
    return AudioGroup_Load(image, offset, size, error);
}

// Chunks taken by the first pass, or that nothing reads.
static bool Ignore(ImageSpan, size_t, size_t, std::string*) {
    return true;
}

namespace {
// Pairs an identifier with the reader that gets its payload.
struct ChunkTableEntry {
    uint32_t id;
    ChunkReader reader;
};

// Each identifier appears once, so the order of the rows does not affect a lookup. The order in
// which chunks are read is not decided here.
const ChunkTableEntry kChunkTable[] = {
    {Chunk_Id("GEN8"), ReadGEN8},
    {Chunk_Id("GLOB"), ReadGLOB},
    {Chunk_Id("FUNC"), ReadFUNC},
    {Chunk_Id("BGND"), Background_Load},
    {Chunk_Id("SOND"), Audio_Load},
    {Chunk_Id("CODE"), ReadCODE},
    {Chunk_Id("NINE"), ReadNINE},
    {Chunk_Id("TPAG"), ReadTPAG},
    {Chunk_Id("LANG"), Language_Load},
    {Chunk_Id("PATH"), PATH_Load},
    {Chunk_Id("EMBI"), ReadEMBI},
    {Chunk_Id("PSEM"), ParticleEmitter_Load},
    {Chunk_Id("ROOM"), RoomTable_Load},
    {Chunk_Id("KWEN"), ReadKWEN},
    {Chunk_Id("TGIN"), ReadTGIN},
    {Chunk_Id("TMLN"), TMLN_Load},
    {Chunk_Id("SEQN"), Sequence_Load},
    {Chunk_Id("OPTN"), OPTN_Load},
    {Chunk_Id("AUDO"), Audio_WAVs},
    {Chunk_Id("AGRP"), ReadAGRP},
    {Chunk_Id("SHDR"), Shader_Load},
    {Chunk_Id("TXTR"), ReadTXTR},
    {Chunk_Id("FEDS"), Effects_Load},
    {Chunk_Id("TAGS"), TagManager_Load},
    {Chunk_Id("PSYS"), ParticleSystem_Load},
    {Chunk_Id("FEAT"), ReadFEAT},
    {Chunk_Id("OBJT"), OBJT_Load},
    {Chunk_Id("FONT"), Font_Load},
    {Chunk_Id("SCPT"), Script_Load},
    {Chunk_Id("SPRT"), Sprite_Load},
    {Chunk_Id("ACRV"), AnimCurve_Load},
    {Chunk_Id("STRG"), Ignore},
    {Chunk_Id("VARI"), Ignore},
    {Chunk_Id("EXTN"), Ignore},
    {Chunk_Id("DAFL"), Ignore},
    {Chunk_Id("HELP"), Ignore},
    {Chunk_Id("RASP"), Ignore},
    {Chunk_Id("PSPS"), Ignore},
    {Chunk_Id("STAT"), Ignore},
};
}  // namespace

// Asks at each call instead of keeping the count. -1 keeps "no compiled game" apart from a
// compiled game with 0 codes.
static int32_t CodeCountOrNone() {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    return info != nullptr ? info->codeCount : -1;
}

ChunkReader ChunkTable_Find(uint32_t id) {
    for (const ChunkTableEntry& entry : kChunkTable)
        if (entry.id == id) return entry.reader;
    return nullptr;
}
