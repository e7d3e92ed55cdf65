/*
 * Turns a loaded Project into the bytes of a data file, and writes finished bytes to disk. Small
 * converters copy parts of the project into the record types that the chunk encoders take;
 * Project_BuildImage runs the encoders in turn on one ImageBuilder, which then yields the image.
 * The graphics encoders also share one page set, so the pages are encoded after them. Layout and
 * write failures come back as false with a message in *error. Project_WriteFile replaces its
 * target only once the new bytes are complete.
 */
#include "datafile/project_build.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "datafile/chunk_code.h"
#include "datafile/chunk_curve.h"
#include "datafile/chunk_feds.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_object.h"
#include "datafile/chunk_lang.h"
#include "datafile/chunk_path.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_script.h"
#include "datafile/chunk_sequence.h"
#include "datafile/chunk_tags.h"
#include "datafile/image_builder.h"

namespace datafile {

// Event types 0 to 14 each get a list in an object's event table (empty lists included).
static constexpr size_t kEventTypeCount = 15;
// The code-entry layout (and the FUNC code-locals block) changes at this format version.
static constexpr uint8_t kNewCodeLayoutVersion = 15;

static Gen8Chunk HeaderChunk(const Project& project) {
    const ProjectHeader& h = project.header;
    Gen8Chunk g;
    g.debuggerOff = h.debuggerOff ? 1 : 0;
    g.formatVersion = h.formatVersion;
    g.configName = h.configName;
    // A project that gives no last instance id gets 100000.
    g.lastInstanceId = h.lastInstanceId.value_or(100000);
    g.lastTileId = h.lastTileId;
    g.gameId = h.gameId;
    g.gameName = h.gameName;
    g.runtimeGeneration = h.runtimeGeneration;
    g.windowWidth = h.windowWidth;
    g.windowHeight = h.windowHeight;
    g.windowFlags = h.windowFlags;
    g.displayName = h.displayName;
    g.featureMask = h.featureMask;
    for (int32_t room : project.roomOrder) g.roomOrder.push_back(static_cast<uint32_t>(room));
    g.gameSpeed = h.gameSpeed;
    return g;
}

static OptnChunk OptionsChunk(const ProjectOptions& o) {
    OptnChunk c;
    c.flags = o.flags;
    c.scale = o.scale;
    c.windowColour = o.windowColour;
    c.valueA = o.valueA;
    c.valueB = o.valueB;
    c.optionString = o.optionString;
    c.countC = o.countC;
    for (const auto& [name, value] : o.constants) c.constants.push_back({name, value});
    return c;
}

// Code entries carry only their trace names: the bodies are the compiled functions.
static CodeChunk CodeEntries(const Project& project) {
    CodeChunk code;
    // The switch is inclusive: version 14 gets the old layout, 15 the new one.
    code.newLayout = project.header.formatVersion >= kNewCodeLayoutVersion;
    for (const std::string& name : project.functions) {
        CodeEntry entry;
        entry.name = name;
        code.entries.push_back(entry);
    }
    return code;
}

// No function-name occurrences (there is no bytecode); one code-locals record per code.
static FuncChunk CodeLocalsChunk(const Project& project) {
    FuncChunk func;
    // This can be fixed at true because Project_BuildImage calls this function only from version
    // kNewCodeLayoutVersion on.
    func.newLayout = true;
    for (const std::string& name : project.functions) func.codeLocals.push_back(CodeLocals{name, {}});
    return func;
}

static ObjtChunk ObjectsChunk(const Project& project) {
    ObjtChunk chunk;
    chunk.formatVersion = project.header.formatVersion;
    for (const ProjectObject& o : project.objects) {
        ObjectEntry e;
        e.name = o.name;
        e.spriteIndex = o.sprite;
        e.visible = o.visible;
        e.managed = o.managed;
        e.physicsEnabled = o.physics;
        e.solid = o.solid;
        e.depth = o.depth;
        e.persistent = o.persistent;
        e.parentIndex = o.parentIndex;
        e.maskIndex = o.maskIndex;
        // The lists must exist before the loop, which uses event.type directly as an index, so a
        // type has to be 0 to 14. An event of type 3 is appended to events[3], and events of one
        // type keep their project order.
        e.events.resize(kEventTypeCount);
        for (const ProjectEvent& event : o.events)
            e.events[static_cast<size_t>(event.type)].push_back(ObjectEvent{event.subtype, event.codeIndex});
        chunk.objects.emplace_back(std::move(e));
    }
    return chunk;
}

// Code indices are carried over unchanged into the fields named as ids; no lookup or renumbering
// happens here.
static RoomInstance PlacedInstance(const ProjectInstance& i) {
    RoomInstance r;
    r.x = i.x;
    r.y = i.y;
    r.objectIndex = i.objectIndex;
    r.instanceId = i.id;
    r.creationCodeId = i.creationCodeIndex;
    r.scaleX = i.scaleX;
    r.scaleY = i.scaleY;
    r.imageSpeed = i.imageSpeed;
    r.imageIndex = i.imageIndex;
    r.colour = i.colour;
    r.angle = i.angle;
    r.preCreateCodeId = i.preCreateCodeIndex;
    return r;
}

// A layer; its placed instances join the room's instance list in placement order.
static RoomLayer Layer(const ProjectLayer& l, RoomEntry* room) {
    RoomLayer r;
    r.name = l.name;
    r.id = l.id;
    r.type = static_cast<int32_t>(l.type);
    r.depth = l.depth;
    r.x = l.x;
    r.y = l.y;
    r.speedX = l.speedX;
    r.speedY = l.speedY;
    r.visible = l.visible;
    // The full record goes to the room and only the id to the layer, so the two lists must be
    // filled together. Layers with 2 and 3 instances give the room five records, while the layers
    // hold 2 and 3 ids.
    for (const ProjectInstance& i : l.instances) {
        room->instances.push_back(PlacedInstance(i));
        r.instanceIds.push_back(i.id);
    }
    // Background, tiles, assets and effect are copied whatever the layer's type is.
    const ProjectLayerBackground& b = l.background;
    r.background.visible = b.visible;
    r.background.foreground = b.foreground;
    r.background.spriteIndex = b.sprite;
    r.background.tileX = b.tileX;
    r.background.tileY = b.tileY;
    r.background.stretch = b.stretch;
    r.background.colour = b.colour;
    r.tiles = l.tiles;
    r.assets = l.assets;
    r.effectEnabled = l.effect.enabled;
    r.effectType = l.effect.type;
    r.effectProperties = l.effect.properties;
    return r;
}

static RoomEntry Room(const ProjectRoom& room) {
    RoomEntry r;
    r.name = room.name;
    r.caption = room.caption;
    r.width = room.width;
    r.height = room.height;
    r.speed = room.speed;
    r.persistent = room.persistent;
    r.colour = room.colour;
    r.showColour = room.showColour;
    r.creationCodeId = room.creationCodeIndex;
    const ProjectRoomLegacy& legacy = room.legacy;
    // Bit 4 is inverted: it is set when clearDisplay is off. Views on with clearDisplay off and no
    // second view gives 1 | 4 = 5; views off with clearDisplay on and no second view gives 0.
    r.flags = static_cast<uint16_t>((room.viewsEnabled ? 1 : 0) | (legacy.secondView ? 2 : 0) |
                                    (legacy.clearDisplay ? 0 : 4));
    r.formatLevel = legacy.formatLevel;
    r.backgrounds = legacy.backgrounds;
    r.tiles = legacy.tiles;
    r.physicsEnabled = legacy.physicsEnabled;
    r.gravityX = legacy.gravityX;
    r.gravityY = legacy.gravityY;
    r.pixelsToMetres = legacy.pixelsToMetres;
    r.sequences = legacy.sequences;
    r.views = room.views;
    // Layer also appends to r.instances through the pointer, so the order of the layers decides
    // the order of the room's instances.
    for (const ProjectLayer& l : room.layers) r.layers.push_back(Layer(l, &r));
    return r;
}

static PathChunk Paths(const Project& project) {
    PathChunk chunk;
    for (const ProjectPath& p : project.paths) {
        PathEntry e;
        e.name = p.name;
        e.kind = p.kind;
        e.closed = p.closed;
        e.precision = p.precision;
        for (const ProjectPathPoint& point : p.points) e.points.push_back({point.x, point.y, point.speed});
        chunk.paths.emplace_back(std::move(e));
    }
    return chunk;
}

// The element type allows empty slots, but each script fills one, so a script's position in the
// project is its position in the result.
static std::vector<std::optional<ScriptEntry>> Scripts(const Project& project) {
    std::vector<std::optional<ScriptEntry>> scripts;
    for (const ProjectScript& s : project.scripts)
        scripts.emplace_back(ScriptEntry{s.name, static_cast<uint32_t>(s.codeIndex), s.constructor});
    return scripts;
}

// For callers that need only the image: the list of separate page files is dropped, so such a
// caller has no way to write them.
bool Project_BuildImage(const Project& project, std::vector<uint8_t>* image, std::string* error) {
    std::vector<ProjectPageFile> ignored;
    return Project_BuildImage(project, image, &ignored, error);
}

bool Project_BuildImage(const Project& project, std::vector<uint8_t>* image, std::vector<ProjectPageFile>* pageFiles,
                        std::string* error) {
    // Only a BuildError is turned into a message; other exceptions, such as a failed allocation,
    // pass on to the caller. The outputs are assigned after the last encoder, so a failed build
    // leaves *image and *pageFiles as they were.
    try {
        ImageBuilder builder;
        Gen8_Encode(builder, HeaderChunk(project));
        Optn_Encode(builder, OptionsChunk(project.options));
        // Encoders behind an emptiness test are skipped when the project has nothing for them,
        // while the header, options, code, object and room encoders run even for an empty project.
        if (!project.scripts.empty()) Scpt_Encode(builder, Scripts(project));
        if (!project.extensions.packages.empty()) ProjectExtensions_Encode(builder, project.extensions);
        if (!project.globalScripts.empty()) Glob_Encode(builder, project.globalScripts);
        Code_Encode(builder, CodeEntries(project));
        // Older formats get no FUNC chunk from this builder.
        if (project.header.formatVersion >= kNewCodeLayoutVersion)
            Func_Encode(builder, CodeLocalsChunk(project));
        Objt_Encode(builder, ObjectsChunk(project));
        if (!project.paths.empty()) Path_Encode(builder, Paths(project));
        if (!project.tags.assets.empty()) Tags_Encode(builder, project.tags);
        if (project.languages) Lang_Encode(builder, *project.languages);
        if (!project.sequences.empty())
            Seqn_Encode(builder, SequenceChunk{{project.sequences.begin(), project.sequences.end()}});
        if (!project.curves.empty())
            Acrv_Encode(builder, CurveChunk{{project.curves.begin(), project.curves.end()}});
        ProjectParticles_Encode(builder, project.particles);
        std::vector<std::optional<RoomEntry>> rooms;
        for (const ProjectRoom& room : project.rooms) rooms.emplace_back(Room(room));
        Room_Encode(builder, rooms);
        if (!project.gameEndScripts.empty()) Kwen_Encode(builder, project.gameEndScripts);
        if (!project.sounds.empty()) ProjectSounds_Encode(builder, project.sounds);
        // Sprites, tile sets, fonts and textures are all handed this set, so each of those calls
        // has to stay ahead of ProjectPages_Encode. Its file list becomes *pageFiles at the end.
        ProjectPageSet pages;
        if (!project.sprites.empty()) ProjectSprites_Encode(builder, project.sprites, &pages, project.baseDir);
        if (!project.tileSets.empty()) ProjectTileSets_Encode(builder, project.tileSets, &pages, project.baseDir);
        // Fonts take two steps: they are prepared here, while the page set is still open, and
        // their chunk is encoded after the pages.
        const FontChunk fonts =
            ProjectFonts_Prepare(builder, project.fonts, project.header.formatVersion, &pages, project.baseDir);
        // Shader failures are reported by a false return, with *error handed down for the message,
        // and not through the catch below.
        if (!project.shaders.empty() && !ProjectShaders_Encode(builder, project.shaders, project.baseDir, error))
            return false;
        if (!project.effects.empty()) Feds_Encode(builder, project.effects);
        ProjectTextures_Encode(builder, project.textures, &pages);
        ProjectPages_Encode(builder, pages);
        // The test looks at the prepared chunk and not at project.fonts, so what
        // ProjectFonts_Prepare returned decides whether the chunk is written.
        if (!fonts.fonts.empty()) Font_Encode(builder, fonts);
        *image = builder.Build();
        *pageFiles = std::move(pages.files);
        return true;
    } catch (const BuildError& e) {
        *error = std::string("the data file cannot be laid out: ") + e.what();
        return false;
    }
}

// Writes the bytes under a temporary name and then renames, so a failed write leaves an existing
// target as it was. Missing parent folders are created, and they stay even if the write fails
// later.
bool Project_WriteFile(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // A bare file name such as data.win has no parent path, so there is no folder to create and ec
    // stays clear for the test below.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *error = path + ": cannot make its folder: " + ec.message();
        return false;
    }
    // The temporary file sits beside its target, as in DIR/data.win.partial, so the rename stays
    // within one folder. Leftover content under that name is truncated.
    const fs::path temporary = target.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Closing first flushes the buffer, so this one test catches a failed open, a failed write
        // and a failed flush, for example on a full disk.
        if (!out) {
            fs::remove(temporary, ec);
            *error = path + ": cannot write the file";
            return false;
        }
    }
    // An existing target is replaced by the rename and needs no removal beforehand.
    fs::rename(temporary, target, ec);
    if (ec) {
        *error = path + ": cannot put the file in place: " + ec.message();
        // This call overwrites ec, so the message has to be built from it first.
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace datafile
