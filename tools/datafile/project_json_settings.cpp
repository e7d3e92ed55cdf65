/*
 * Copies the project's "header" and "options" JSON objects into structs owned by the caller. Both
 * entry points first give the node the list of member names they accept, then read member by
 * member, so an absent member leaves the struct's field as it was. The header reader settles the
 * format version before the rest, because that number decides which other members may appear.
 * Flags are described as pairs of name and bit, and the struct's present flags are passed in as
 * the starting value.
 */
#include "datafile/project_json_settings.h"

#include <cstdint>
#include <string>

namespace datafile {

// Refuses key when the format version is below the one that brought the field.
static void RequireVersion(const Node& n, const char* key, int version, int needed) {
    // An absent field passes at any version, so an old-format project fails only if it names the
    // field. With needed 8, a "window" member fails at version 7 and passes at version 8.
    if (version < needed && n.Get(key))
        n.Get(key)->Fail("format version " + std::to_string(version) + " has no such field (needs " +
                         std::to_string(needed) + " or later)");
}

static void ReadWindow(const Node& n, ProjectHeader* h) {
    n.ExpectObject({"width", "height", "flags"});
    ReadUInt(n, "width", &h->windowWidth);
    ReadUInt(n, "height", &h->windowHeight);
    // Bits without a row in this table, such as 0x4 and 0x8000, cannot be named by a project.
    if (auto f = n.Get("flags"))
        h->windowFlags = ReadFlags(*f, h->windowFlags,
                                   {{"full_screen", 0x1},
                                    {"vsync", 0x2},
                                    {"interpolate", 0x8},
                                    {"keep_aspect", 0x10},
                                    {"show_cursor", 0x20},
                                    {"resizable", 0x40},
                                    {"no_native_calls", 0x1000},
                                    {"roaming_save_area", 0x2000},
                                    {"borderless", 0x4000},
                                    {"extension_flag", 0x10000}});
}

void ProjectSettings_ReadHeader(const Node& n, ProjectHeader* h) {
    n.ExpectObject({"format_version", "debugger_off", "config_name", "game_name", "display_name", "game_id",
                    "last_instance_id", "last_tile_id", "runtime_generation", "feature_mask", "game_speed",
                    "window"});
    // The range 1..255 keeps the cast to uint8_t lossless. Without this member the version already
    // in the struct stays, and the checks below go by that one.
    if (auto v = n.Get("format_version")) h->formatVersion = static_cast<uint8_t>(v->Integer(1, 255));
    const int version = h->formatVersion;
    RequireVersion(n, "window", version, 8);
    // Below version 8 the header's runtime word is the room count: the rooms decide it.
    RequireVersion(n, "runtime_generation", version, 8);
    RequireVersion(n, "display_name", version, 10);
    RequireVersion(n, "feature_mask", version, 12);
    RequireVersion(n, "game_speed", version, 14);
    ReadBool(n, "debugger_off", &h->debuggerOff);
    ReadText(n, "config_name", &h->configName);
    ReadText(n, "game_name", &h->gameName);
    ReadText(n, "display_name", &h->displayName);
    ReadUInt(n, "game_id", &h->gameId);
    if (auto v = n.Get("last_instance_id")) h->lastInstanceId = v->UInt32();
    ReadUInt(n, "last_tile_id", &h->lastTileId);
    ReadInt(n, "runtime_generation", &h->runtimeGeneration);
    // The value is read as a signed 64-bit integer, so the top bit of the mask, bit 63, cannot be
    // set from JSON.
    if (auto v = n.Get("feature_mask")) h->featureMask = static_cast<uint64_t>(v->Integer(0, INT64_MAX));
    ReadFloat(n, "game_speed", &h->gameSpeed);
    if (h->gameSpeed <= 0.0f) n.Get("game_speed")->Fail("the game speed must be above 0");
    // A window given below version 8 has already been refused above. Without the object, the size
    // and window flags in the struct stay untouched.
    if (auto w = n.Get("window")) ReadWindow(*w, h);
}

void ProjectSettings_ReadOptions(const Node& n, ProjectOptions* o) {
    n.ExpectObject(
        {"flags", "scale", "window_colour", "value_a", "value_b", "option_string", "count_c", "constants"});
    // Bits 7, 19, 26, 30 and 31 have no name here. A new name needs its own single bit, since the
    // table is the sole link between the JSON name and the stored value.
    if (auto f = n.Get("flags"))
        o->flags = ReadFlags(*f, o->flags,
                             {{"full_screen", 1u << 0},
                              {"flag1", 1u << 1},
                              {"audio_enabled", 1u << 2},
                              {"flag3", 1u << 3},
                              {"show_cursor", 1u << 4},
                              {"flag5", 1u << 5},
                              {"flag6", 1u << 6},
                              {"flag8", 1u << 8},
                              {"full_screen_switching", 1u << 9},
                              {"flag10", 1u << 10},
                              {"flag11", 1u << 11},
                              {"flag12", 1u << 12},
                              {"flag13", 1u << 13},
                              {"flag14", 1u << 14},
                              {"no_tick_while_inactive", 1u << 15},
                              {"flag16", 1u << 16},
                              {"flag17", 1u << 17},
                              {"flag18", 1u << 18},
                              {"flag20", 1u << 20},
                              {"errors_fatal", 1u << 21},
                              {"flag22", 1u << 22},
                              {"flag23", 1u << 23},
                              {"flag24", 1u << 24},
                              {"flag25", 1u << 25},
                              {"bbox_margin", 1u << 27},
                              {"file_sandbox_off", 1u << 28},
                              {"array_copy_on_write", 1u << 29}});
    ReadUInt(n, "scale", &o->scale);
    ReadUInt(n, "window_colour", &o->windowColour);
    ReadUInt(n, "value_a", &o->valueA);
    ReadUInt(n, "value_b", &o->valueB);
    ReadText(n, "option_string", &o->optionString);
    ReadUInt(n, "count_c", &o->countC);
    // The member names are free here, unlike in the other objects: each key becomes a constant's
    // name and its text the value. Pairs are appended in the order Keys() gives, so reading twice
    // into one struct adds them twice.
    if (auto c = n.Get("constants"))
        for (const std::string& key : c->Keys()) o->constants.emplace_back(key, c->Get(key.c_str())->Text());
}

}  // namespace datafile
