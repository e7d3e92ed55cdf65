// The full pass (LoadGameData).
#include <algorithm>

#include "background/background.h"
#include "code/code.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/variable_names.h"
#include "font/font_table.h"
#include "graphics/draw_gui.h"
#include "graphics/draw_pass.h"
#include "loader/chunk_order.h"
#include "script/image_reader.h"
#include "loader/chunk_table.h"
#include "loader/loader.h"
#include "loader/loader_internal.h"
#include "loader/reference_chunks.h"
#include "object/object_record.h"
#include "option/header.h"
#include "option/options.h"
#include "path/path_table.h"
#include "room/camera.h"
#include "room/room_table.h"
#include "script/script.h"
#include "script/script_execute.h"
#include "sprite/embedded_images.h"
#include "sprite/sprite.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"
#include "timeline/timeline.h"

namespace {
// New managed objects are born in the oldest generation while the pass runs.
class OldestGenerationWhileLoading {
public:
    OldestGenerationWhileLoading() { GC_SetCreationGeneration(4); }
    ~OldestGenerationWhileLoading() { GC_SetCreationGeneration(0); }
    OldestGenerationWhileLoading(const OldestGenerationWhileLoading&) = delete;
    OldestGenerationWhileLoading& operator=(const OldestGenerationWhileLoading&) = delete;
};
}  // namespace

// Empties the asset tables the chunks fill, with the GUI size settings; under the newer
// runtime the cameras start over with the default camera. (The FONT reader empties the
// font table itself, and shutdown frees it.)
static void ResetAssetTables() {
    GUI_ResetSettings();
    if (Header_IsNewerRuntime()) {
        CameraManager().DestroyAll();
        Draw_CreateDefaultCamera();
    }
    Sprite_ResetTable();
    Background_ResetTable();
    Script_Init();
    Object_ResetTable();
    TimeLine_Init();
    Sequence_ResetTable();
    AnimCurve_ResetTable();
    Path_FreeAll();
    Room_ResetTable();
    Options_SetDefaults();
    LoaderState& s = Loader_State();
    s.globalScripts.clear();
    s.gameEndScripts.clear();
    s.featureNames.clear();
    s.texturePagePayload = s.texturePageSize = 0;
    s.texturePageEntries.clear();
    s.textureIds.clear();
    EmbeddedImages_Clear();
}

// The compiled code's globals named, the global struct and its container made, the
// collector's thread started.
static void MakeGlobals() {
    int32_t globals = VARI_GetGlobalCount();
    int32_t instances = VARI_GetInstanceCount();
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    if (info != nullptr) {
        if (info->globalVariableCount > 0) globals = info->globalVariableCount;
        if (info->instanceVariableCount > 0) instances = info->instanceVariableCount;
        CompiledCode_BindGlobals();
    } else {
        VariableNames_Init(globals, instances, 0);
    }
    GlobalStruct_Create(static_cast<uint32_t>(globals), static_cast<uint32_t>(instances));
    if (GC_IsOn()) GC_StartThread();
}

// A reader's message as the pass reports it: damage is named as such.
static std::string AsDamage(const std::string& error) {
    for (const char* known : {"damaged data file: ", "Error on load", "data file does not match"})
        if (error.rfind(known, 0) == 0) return error;
    return "damaged data file: " + error;
}

// Hands every chunk to its reader. False when a reader refused its chunk (the walk stops)
// or a chunk had no reader (the walk goes on); *refused tells which.
static bool WalkChunks(bool* refused) {
    LoaderState& s = Loader_State();
    const ImageSpan image{s.image, s.size};
    bool result = true;
    for (const ChunkInfo& chunk : s.chunks) {
        const std::string name = Chunk_Name(chunk.id);
        Console_Verbose().Output("Process Chunk: %s   %u  (%4.2fMB)\n", name.c_str(),
                                 static_cast<unsigned>(chunk.payloadSize),
                                 static_cast<double>(chunk.payloadSize) / (1024.0 * 1024.0));
        if (chunk.payloadSize == 0) continue;
        const ChunkReader reader = ChunkTable_Find(chunk.id);
        if (reader == nullptr) {
            DebugConsole_Printf("unknown Chunk %s:%d\n", name.c_str(), static_cast<int>(chunk.id));
            if (s.error.empty())
                s.error = Console_Format("unknown Chunk %s:%d", name.c_str(), static_cast<int>(chunk.id));
            result = false;
            continue;
        }
        std::string error;
        if (!reader(image, chunk.payloadOffset, chunk.payloadSize, &error) && !error.empty()) {
            *refused = true;
            return Loader_Refuse(AsDamage(error));
        }
    }
    return result;
}

// The header's room order must name rooms: an empty order or one naming a missing room
// would leave the game nowhere to start.
static bool CheckRoomOrder() {
    const std::vector<uint32_t>& order = RoomOrder_Get();
    if (order.empty()) return Loader_RefuseDamaged("GEN8: the room order is empty");
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] <= INT32_MAX && Room_Exists(static_cast<int32_t>(order[i]))) continue;
        return Loader_RefuseDamaged("GEN8: room order entry " + std::to_string(i) + " names room " +
                                    std::to_string(order[i]) + ", which the ROOM chunk does not have (" +
                                    std::to_string(Room_GetCount()) + " rooms)");
    }
    return true;
}

// Every sprite frame must name one of the TPAG chunk's texture-page entries: a frame that
// points anywhere else in the file would be drawn from whatever bytes lie there.
static bool CheckSpriteFrameEntries() {
    const LoaderState& s = Loader_State();
    std::vector<uint32_t> entries = s.texturePageEntries;
    std::sort(entries.begin(), entries.end());
    for (int32_t i = 0; i < Sprite_GetCount(); ++i) {
        const CSprite* sprite = Sprite_Get(i);
        if (sprite == nullptr) continue;
        for (size_t f = 0; f < sprite->pageEntries.size(); ++f) {
            const uint8_t* entry = sprite->pageEntries[f];
            if (entry == nullptr || entry < s.image || entry >= s.image + s.size) continue;
            const auto offset = static_cast<uint32_t>(entry - s.image);
            if (std::binary_search(entries.begin(), entries.end(), offset)) continue;
            return Loader_RefuseDamaged("SPRT: frame " + std::to_string(f) + " of sprite \"" +
                                        (sprite->name != nullptr ? sprite->name : "") + "\" names offset " +
                                        std::to_string(offset) + ", which is no texture page entry of the TPAG chunk");
        }
    }
    return true;
}

// Binds the compiled code's variable and function references by name.
static bool BindCompiledCode() {
    if (CompiledCode_GetInfo() == nullptr) return true;
    std::string error;
    if (CompiledCode_BindReferences(&error)) return true;
    return Loader_Refuse("Error on load\n" + error + "\n");
}

bool LoadGameData() {
    LoaderState& s = Loader_State();
    Console_Verbose().Output("LoadGameData()\n");
    Console_Verbose().Output("initialise everything! %p, %u\n", static_cast<const void*>(s.image),
                             static_cast<unsigned>(s.size));
    ResetAssetTables();
    s.error.clear();
    OldestGenerationWhileLoading generation;
    MakeGlobals();
    if (s.image == nullptr) return Loader_Refuse("no data file is loaded");
    if (!DataFile_SizeWordMatches(ImageSpan{s.image, s.size}))
        return Loader_Refuse(Console_Format(
            "Error attempting to load wad file with unexpected size %d szFORM %d\n", static_cast<int>(s.size),
            static_cast<int>(s.size >= 8 ? DataFile_Word(s.image, 4) : 0)));
    std::string error;
    if (!DataFile_ListChunks(ImageSpan{s.image, s.size}, &s.chunks, &error) ||
        !ChunkOrder_Check(s.chunks, &error))
        return Loader_RefuseDamaged(error);
    Font_InitFreeType();
    bool refused = false;
    const bool walked = WalkChunks(&refused);
    if (refused) return false;
    // The texture drawn while a page is not loaded, and the distance-field font shader.
    EmbeddedImages_FindFallback();
    Font_InitSDFShader();
    Script_SetGlobalInitCodes(s.globalScripts);
    if (!CheckRoomOrder() || !CheckSpriteFrameEntries() || !BindCompiledCode()) return false;
    return walked;
}
