// A game described as JSON (objects with their events, rooms with layers and placed instances,
// the room order, paths, header and options), read into a checked model from which the data file is
// built (project_build.h) and the asset indices for compiled code are generated
// (project_header.h). Code is named by trace name everywhere; each name must be in the
// compiled-function list the project is given, and its position there is its code index.
// Errors name the JSON path of the value at fault ("rooms[0].layers[1].instances[2].object").
//
// A project may keep its tables in files of their own (project_json_include.h).
// Top-level keys (all optional but "rooms"; unknown keys are refused so typos do not pass):
//   "functions":  path of the compiled-function list, relative to the project file
//   "header":     format_version, debugger_off, config_name, game_name, display_name, game_id,
//                 last_instance_id, last_tile_id, runtime_generation, feature_mask, game_speed,
//                 window {width, height, flags: number or {name: bool}}
//   "options":    flags (number or {name: bool} over the defaults), scale, window_colour,
//                 value_a, value_b, option_string, count_c, constants {name: text}
//   "objects":    [{name, sprite (index or name), visible, solid, persistent, managed, depth, parent,
//                   mask (index or name),
//                   events [{type, subtype, code}]}]
//   "rooms":      [{name, caption, width, height, speed, persistent, colour, show_colour,
//                   creation_code, views_enabled, views [...], layers [{name, id, type, depth,
//                   visible, x, y, speed_x, speed_y, instances [...], background {...}}],
//                   and the older room data of project_json_room.h}]
//   "room_order": [room names] (default: every room in declaration order)
//   "paths":      [{name, kind, closed, precision, points [{x, y, speed}]}] (project_json_path.h)
//   "curves", "sequences": animation curves and sequences (project_json_sequence.h)
//   "particles": emitter templates and particle-system assets (project_json_particle.h)
//   "tags", "languages": asset tags and the language table (project_json_tags.h)
//   "shaders": GLSL shader pairs (project_json_shader.h)
//   "scripts":    [trace name or {name, code, constructor}]
//   "global_scripts", "game_end_scripts": [trace names]
//   "textures":   texture pages, their frames and the embedded images (project_json_texture.h)
//   "fonts":      fonts rasterised from font files (project_json_font.h)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/chunk_feds.h"
#include "datafile/chunk_room.h"
#include "datafile/project_json_extension.h"
#include "datafile/project_json_font.h"
#include "datafile/project_json_layer_effect.h"
#include "datafile/project_json_particle.h"
#include "datafile/project_json_path.h"
#include "datafile/project_json_room.h"
#include "datafile/project_json_sequence.h"
#include "datafile/project_json_shader.h"
#include "datafile/project_json_sound.h"
#include "datafile/project_json_sprite.h"
#include "datafile/project_json_texture.h"
#include "datafile/project_json_tags.h"
#include "datafile/project_json_tileset.h"

namespace datafile {

struct ProjectHeader {
    uint8_t formatVersion = 15;
    bool debuggerOff = true;
    std::optional<std::string> configName;
    std::optional<std::string> gameName;
    std::optional<std::string> displayName;
    uint32_t gameId = 0;
    std::optional<uint32_t> lastInstanceId;  // absent: one above the highest placed id
    uint32_t lastTileId = 10000000;
    int32_t runtimeGeneration = 2;
    uint64_t featureMask = 0;
    float gameSpeed = 60.0f;
    uint32_t windowWidth = 640;
    uint32_t windowHeight = 480;
    uint32_t windowFlags = 0x2;
};

// The option bits that start on; the rest start off.
constexpr uint32_t kProjectDefaultOptionFlags =
    (1u << 4) | (1u << 9) | (0x1Fu << 10) | (1u << 16) | (1u << 18) | (1u << 29);

struct ProjectOptions {
    uint32_t flags = kProjectDefaultOptionFlags;
    uint32_t scale = 100;
    // Black unless the project names one: the bars around a letterboxed picture stay dark.
    uint32_t windowColour = 0x000000;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    std::optional<std::string> optionString;
    uint32_t countC = 255;
    std::vector<std::pair<std::string, std::string>> constants;  // in file order
};

struct ProjectEvent {
    int32_t type = 0;
    int32_t subtype = 0;
    int32_t codeIndex = -1;
};

struct ProjectObject {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    bool persistent = false;
    bool managed = false;
    bool physics = false;  // uses physics (its instances' bodies are made by script)
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    std::vector<ProjectEvent> events;  // in file order; (type, subtype) unique
};

struct ProjectInstance {
    int32_t objectIndex = 0;
    int32_t x = 0, y = 0;
    int32_t id = 0;  // given, or assigned in placement order
    int32_t creationCodeIndex = -1;
    int32_t preCreateCodeIndex = -1;
    float scaleX = 1.0f, scaleY = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
};

// Layer kinds the project can describe.
enum class ProjectLayerType { Background = 1, Instances = 2, Assets = 3, Tiles = 4, Effect = 6 };

struct ProjectLayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool tileX = false, tileY = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;
};

struct ProjectLayer {
    std::string name;
    int32_t id = 0;  // given, or assigned game-wide
    ProjectLayerType type = ProjectLayerType::Instances;
    int32_t depth = 0;
    bool visible = true;
    float x = 0.0f, y = 0.0f, speedX = 0.0f, speedY = 0.0f;
    std::vector<ProjectInstance> instances;  // instance layers
    ProjectLayerBackground background;       // background layers
    LayerTilesDef tiles;                     // tile layers
    LayerAssetsDef assets;                   // asset layers (sprite and sequence elements)
    ProjectLayerEffect effect;               // any layer (an effect layer has nothing else)
};

struct ProjectRoom {
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCodeIndex = -1;
    bool viewsEnabled = false;
    std::vector<RoomView> views;  // as the room chunk holds them
    std::vector<ProjectLayer> layers;
    ProjectRoomLegacy legacy;  // format level, view flags, background slots, tiles, physics
};

struct ProjectScript {
    std::string name;
    int32_t codeIndex = -1;
    bool constructor = false;
};

struct Project {
    std::vector<std::string> functions;  // the compiled-function list: code index -> trace name
    ProjectHeader header;
    ProjectOptions options;
    std::vector<ProjectObject> objects;
    std::vector<ProjectRoom> rooms;
    std::vector<int32_t> roomOrder;  // room indices
    std::vector<ProjectPath> paths;
    TagsChunk tags;                          // no asset entry: no TAGS chunk
    std::optional<LangChunk> languages;      // absent: no LANG chunk
    std::vector<CurveEntry> curves;
    std::vector<SequenceEntry> sequences;
    std::vector<ProjectSound> sounds;
    std::vector<ProjectSprite> sprites;
    std::vector<ProjectTileSet> tileSets;  // background indices in order
    std::vector<ProjectFont> fonts;        // font indices in order
    std::vector<ProjectShader> shaders;
    std::vector<EffectEntry> effects;  // layer effect and filter descriptions
    std::string baseDir;  // the project file's folder: the base of relative file names
    ProjectTextures textures;
    ProjectParticles particles;
    std::vector<ProjectScript> scripts;
    std::vector<int32_t> globalScripts;   // code indices
    std::vector<int32_t> gameEndScripts;  // code indices
    ProjectExtensions extensions;
};

// Reads the project in json. functionListPath, when given, names the compiled-function list
// (else the project's "functions" key, read relative to baseDir). False with *error naming the
// JSON path (prefixed by sourceName) on anything malformed or inconsistent.
bool Project_ParseJson(std::string_view json, const std::string& sourceName, const std::string& baseDir,
                       const std::optional<std::string>& functionListPath, Project* out, std::string* error);

// Reads the project file at path (its folder is the base of relative paths).
bool Project_Load(const std::string& path, const std::optional<std::string>& functionListPath, Project* out,
                  std::string* error);

// Reads the project in json with an already parsed compiled-function list (tests, tools
// that hold the list themselves). A "functions" key is then ignored.
bool Project_ParseJsonWithFunctions(std::string_view json, const std::string& sourceName,
                                    const std::vector<std::string>& functions, Project* out,
                                    std::string* error);

}  // namespace datafile
