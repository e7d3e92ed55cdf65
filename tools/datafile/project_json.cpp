/*
 * Turns project JSON into a Project whose references are table indices. The text is parsed to a
 * tree, includes are resolved, the compiled-function list is found and loaded, and one
 * ProjectReader walks the tree and fills the output. Its sections share name-to-index maps and
 * sets of used ids, so their order matters: code names come first, then sprites, tile sets and
 * object names, then the objects and rooms that refer to them, and free ids are handed out at the
 * end. Errors travel as ProjectError and become a false result with a message in the parse
 * functions.
 */
#include "datafile/project_json.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_map>

#include "datafile/project_functions.h"
#include "datafile/project_json_include.h"
#include "datafile/project_json_node.h"
#include "datafile/project_json_settings.h"

namespace datafile {

namespace {

// Serves a single Read: the maps and id sets would still hold the first tree's names and ids in a
// second one. The Project is borrowed from the caller and must outlive the reader.
class ProjectReader {
public:
    ProjectReader(const std::vector<std::string>& functions, std::string listName, Project* out)
        : out_(out), listName_(std::move(listName)) {
        out_->functions = functions;
        // A name's position in the list is its code index. If a name came twice the last position
        // would win, but FunctionList_Load refuses such a list before it gets here.
        for (size_t i = 0; i < functions.size(); ++i) codeIndex_[functions[i]] = static_cast<int32_t>(i);
    }

    // Only "rooms" is required. "functions" is in the accepted keys but is not read here, because
    // the list has already been loaded by the time a reader exists.
    void Read(const Node& root) {
        root.ExpectObject({"functions", "header", "options", "objects", "rooms", "room_order", "paths",
                           "curves", "sequences", "sounds", "sprites", "tilesets", "shaders", "scripts",
                           "global_scripts", "game_end_scripts", "textures", "particles", "extensions", "effects",
                           "tags", "languages", "fonts"});
        if (auto h = root.Get("header")) ProjectSettings_ReadHeader(*h, &out_->header);
        if (auto o = root.Get("options")) ProjectSettings_ReadOptions(*o, &out_->options);
        // Sprites before objects and tile sets before rooms, so that these may name theirs.
        if (auto s = root.Get("sprites")) out_->sprites = ProjectSprites_Read(*s);
        if (auto t = root.Get("tilesets")) out_->tileSets = ProjectTileSets_Read(*t);
        if (auto objects = root.Get("objects")) ReadObjectNames(*objects);
        if (auto objects = root.Get("objects")) ReadObjects(*objects);
        // View targets and placed instances go through ObjectRef, which looks in the object table,
        // so objects have to be complete before this call.
        ReadRooms(root.Require("rooms"));
        // Called even when the key is missing, since the default order is made there from the
        // rooms just read.
        ReadRoomOrder(root.Get("room_order"));
        if (auto p = root.Get("paths")) out_->paths = ProjectPaths_Read(*p);
        if (auto c = root.Get("curves")) out_->curves = ProjectCurves_Read(*c);
        if (auto s = root.Get("sequences")) out_->sequences = ProjectSequences_Read(*s);
        if (auto s = root.Get("sounds")) out_->sounds = ProjectSounds_Read(*s);
        if (auto f = root.Get("fonts")) out_->fonts = ProjectFonts_Read(*f);
        if (auto s = root.Get("shaders")) out_->shaders = ProjectShaders_Read(*s);
        if (auto e = root.Get("effects")) out_->effects = ProjectEffects_Read(*e);
        if (auto t = root.Get("textures")) out_->textures = ProjectTextures_Read(*t);
        if (auto p = root.Get("particles")) out_->particles = ProjectParticles_Read(*p);
        if (auto t = root.Get("tags")) out_->tags = ProjectTags_Read(*t);
        if (auto l = root.Get("languages")) out_->languages = ProjectLanguages_Read(*l);
        if (auto e = root.Get("extensions")) out_->extensions = ProjectExtensions_Read(*e);
        if (auto s = root.Get("scripts")) ReadScripts(*s);
        if (auto g = root.Get("global_scripts")) out_->globalScripts = ReadCodeList(*g);
        if (auto k = root.Get("game_end_scripts")) out_->gameEndScripts = ReadCodeList(*k);
        // Ids are assigned last because the sets of given ids are complete only when every room
        // has been read. Assigning earlier could take an id that a later room gives explicitly.
        AssignInstanceIds();
        AssignLayerIds();
    }

private:
    // The code index of a trace name in the compiled-function list.
    int32_t Code(const Node& n) const {
        const std::string name = n.Text();
        auto it = codeIndex_.find(name);
        // Fail throws, so the iterator is dereferenced only when the name was found. The other
        // lookups in this class rely on the same thing.
        if (it == codeIndex_.end())
            n.Fail("\"" + name + "\" is not in the compiled-function list " + listName_);
        return it->second;
    }
    // A missing key gives -1, meaning no code. A key that is present must name a listed function.
    int32_t OptionalCode(const Node& n, const char* key) const {
        auto m = n.Get(key);
        return m ? Code(*m) : -1;
    }
    // Order and repeats are kept as written.
    std::vector<int32_t> ReadCodeList(const Node& n) const {
        std::vector<int32_t> out;
        for (const Node& e : n.Elements()) out.push_back(Code(e));
        return out;
    }
    // An object named by name or given by index.
    int32_t ObjectRef(const Node& n) const {
        if (n.IsString()) {
            auto it = objectIndex_.find(n.Text());
            if (it == objectIndex_.end()) n.Fail("no object named \"" + n.Text() + "\"");
            return it->second;
        }
        // The index is checked against the object table, which ReadObjectNames has already filled.
        // With three objects 0 to 2 pass and -1 is refused, so an object without a parent leaves
        // the key out instead of giving -1.
        const int32_t index = n.Int32();
        if (index < 0 || index >= static_cast<int32_t>(out_->objects.size()))
            n.Fail("no object with index " + std::to_string(index));
        return index;
    }

    // Names first, so parents and collision events may name objects declared later.
    void ReadObjectNames(const Node& n) {
        for (const Node& e : n.Elements()) {
            if (!e.IsObject()) e.Fail("expected an object");
            const std::string name = AssetName(e);
            // The map and the object vector grow together, so the map's size before the insertion
            // is the new object's index: the first gets 0, the second 1. A repeated name inserts
            // nothing and is reported at its "name" member.
            if (!objectIndex_.emplace(name, static_cast<int32_t>(objectIndex_.size())).second)
                e.Require("name").Fail("a second object named \"" + name + "\"");
            // Only the name is set in this pass; ReadObject fills in the rest at the same
            // position.
            out_->objects.emplace_back().name = name;
        }
    }
    // An asset named by its index (lowest the least index taken; -1 stands for none), or by
    // the name of an asset of the project's table.
    template <typename Asset>
    static int32_t AssetRef(const Node& n, const std::vector<Asset>& table, const char* kind, int32_t lowest) {
        // A number is checked only against lowest and the int32 range, not against the table's
        // size. A name, by contrast, has to be in the table.
        if (!n.IsString()) return static_cast<int32_t>(n.Integer(lowest, std::numeric_limits<int32_t>::max()));
        const std::string name = n.Text();
        // The first asset with the name wins. The table must have been read already, which is why
        // Read takes sprites and tile sets early.
        auto it = std::find_if(table.begin(), table.end(), [&](const Asset& a) { return a.name == name; });
        if (it == table.end()) n.Fail(std::string("no ") + kind + " named \"" + name + "\"");
        return static_cast<int32_t>(it - table.begin());
    }

    // Elements and objects pair up by position, because ReadObjectNames went through the same
    // array. Parent chains are checked in a second loop, since a chain can be followed only when
    // every object's parentIndex is set.
    void ReadObjects(const Node& n) {
        const std::vector<Node> elements = n.Elements();
        for (size_t i = 0; i < elements.size(); ++i) ReadObject(elements[i], &out_->objects[i]);
        for (size_t i = 0; i < out_->objects.size(); ++i)
            CheckParentChain(elements[i], static_cast<int32_t>(i));
    }
    void ReadObject(const Node& n, ProjectObject* o) {
        // "name" is accepted here but was already taken in the first pass.
        n.ExpectObject({"name", "sprite", "visible", "solid", "persistent", "managed", "physics", "depth",
                        "parent", "mask", "events"});
        if (auto v = n.Get("sprite")) o->sprite = AssetRef(*v, out_->sprites, "sprite", -1);
        ReadBool(n, "visible", &o->visible);
        ReadBool(n, "solid", &o->solid);
        ReadBool(n, "persistent", &o->persistent);
        ReadBool(n, "managed", &o->managed);
        ReadBool(n, "physics", &o->physics);
        ReadInt(n, "depth", &o->depth);
        if (auto v = n.Get("mask")) o->maskIndex = AssetRef(*v, out_->sprites, "sprite", -1);
        if (auto p = n.Get("parent")) o->parentIndex = ObjectRef(*p);
        if (auto events = n.Get("events")) {
            // Compares resolved numbers, so different spellings of one event collide: "Step" with
            // "begin" and type 3 with subtype 1 both give (3, 1), and the second is refused.
            std::set<std::pair<int32_t, int32_t>> seen;
            for (const Node& e : events->Elements()) {
                ProjectEvent event = ReadEvent(e);
                if (!seen.emplace(event.type, event.subtype).second)
                    e.Fail("a second handler for this event");
                o->events.push_back(event);
            }
        }
    }
    // Refuses a parent chain that comes back to an object (the runtime walks chains to their end).
    void CheckParentChain(const Node& n, int32_t start) const {
        int32_t at = out_->objects[start].parentIndex;
        // The step limit catches a cycle that start leads into without being part of it. With
        // three objects and parents A to B, B to C and C to B, a walk from A never meets A again;
        // it moves between B and C until steps is 4, above the object count of 3. Reaching the
        // failure means start has a parent, so its "parent" member exists for the message.
        for (size_t steps = 0; at >= 0; ++steps) {
            if (at == start || steps > out_->objects.size())
                n.Require("parent").Fail("the parent chain of \"" + out_->objects[start].name +
                                         "\" is a cycle");
            at = out_->objects[at].parentIndex;
        }
    }
    ProjectEvent ReadEvent(const Node& n) {
        n.ExpectObject({"type", "subtype", "code"});
        ProjectEvent event;
        // The type has to be known first because it decides how the subtype is read.
        event.type = EventType(n.Require("type"));
        if (auto s = n.Get("subtype")) event.subtype = EventSubtype(*s, event.type);
        event.codeIndex = Code(n.Require("code"));
        return event;
    }
    // Names must match exactly, including capitals. Numbers from 0 to 14 are taken as they are,
    // which also admits 11 and 13, for which the table has no name.
    static int32_t EventType(const Node& n) {
        static const std::pair<std::string_view, int32_t> kTypes[] = {
            {"Create", 0},      {"Destroy", 1},  {"Alarm", 2},     {"Step", 3}, {"Collision", 4},
            {"Keyboard", 5},    {"Mouse", 6},    {"Other", 7},     {"Draw", 8}, {"KeyPress", 9},
            {"KeyRelease", 10}, {"CleanUp", 12}, {"PreCreate", 14}};
        if (!n.IsString()) return static_cast<int32_t>(n.Integer(0, 14));
        for (const auto& [name, type] : kTypes)
            if (name == n.Text()) return type;
        n.Fail("unknown event type \"" + n.Text() + "\"");
    }
    // The meaning depends on the type: for a collision (4) it is the other object, by name or
    // index; for a step (3) a phase by name or 0 to 2; for an alarm (2) a number from 0 to 11.
    // Other types take any 32-bit integer. Collision names may refer to objects declared later, as
    // all names were read beforehand.
    int32_t EventSubtype(const Node& n, int32_t type) const {
        if (type == 4) return ObjectRef(n);
        if (type == 3 && n.IsString()) {
            const std::string name = n.Text();
            if (name == "normal") return 0;
            if (name == "begin") return 1;
            if (name == "end") return 2;
            n.Fail("unknown step subtype \"" + name + "\" (normal, begin or end)");
        }
        if (type == 2) return static_cast<int32_t>(n.Integer(0, 11));
        if (type == 3) return static_cast<int32_t>(n.Integer(0, 2));
        return n.Int32();
    }

    void ReadRooms(const Node& n) {
        const std::vector<Node> elements = n.Elements();
        if (elements.empty()) n.Fail("a game needs at least one room");
        for (const Node& e : elements) {
            ProjectRoom room;
            ReadRoom(e, &room);
            // The room's index is the table size before the push below, so registering must come
            // first. The message also still needs room.name, which the move empties.
            if (!roomIndex_.emplace(room.name, static_cast<int32_t>(out_->rooms.size())).second)
                e.Require("name").Fail("a second room named \"" + room.name + "\"");
            out_->rooms.push_back(std::move(room));
        }
    }
    void ReadRoom(const Node& n, ProjectRoom* r) {
        n.ExpectObject({"name", "caption", "width", "height", "speed", "persistent", "colour", "show_colour",
                        "creation_code", "views_enabled", "views", "layers", "format_level", "second_view",
                        "clear_display", "backgrounds", "tiles", "physics", "sequences"});
        r->name = AssetName(n);
        // ReadText fills an optional, so a missing caption can be told apart here and is stored as
        // an empty string.
        std::optional<std::string> caption;
        ReadText(n, "caption", &caption);
        r->caption = caption.value_or("");
        ReadInt(n, "width", &r->width);
        ReadInt(n, "height", &r->height);
        ReadInt(n, "speed", &r->speed);
        ReadBool(n, "persistent", &r->persistent);
        ReadUInt(n, "colour", &r->colour);
        ReadBool(n, "show_colour", &r->showColour);
        r->creationCodeIndex = OptionalCode(n, "creation_code");
        ReadBool(n, "views_enabled", &r->viewsEnabled);
        if (auto views = n.Get("views")) {
            // A room has exactly eight view slots.
            const std::vector<Node> elements = views->Elements();
            // Only the upper limit is checked; a shorter list is stored with just the views it
            // names.
            if (elements.size() > 8) views->Fail("a room has at most 8 views");
            for (const Node& v : elements) r->views.push_back(ReadView(v));
        }
        // Must run before the layers are looked at, because it sets the format level that decides
        // whether a room may have layers.
        ProjectRoom_ReadLegacy(n, &r->legacy);
        if (auto layers = n.Get("layers")) {
            if (r->legacy.formatLevel < 2) layers->Fail("layers need format level 2 or more");
            // Layer names are unique within one room only, since this set is local to the call.
            // Two rooms may each have a layer of the same name, while layer ids are checked across
            // all rooms through layerIds_.
            std::set<std::string> names;
            for (const Node& l : layers->Elements()) {
                ProjectLayer layer = ReadLayer(l);
                if (!names.insert(layer.name).second)
                    l.Require("name").Fail("a second layer named \"" + layer.name + "\"");
                r->layers.push_back(std::move(layer));
            }
        }
    }
    RoomView ReadView(const Node& n) const {
        n.ExpectObject({"enabled", "view_x", "view_y", "view_width", "view_height", "port_x", "port_y",
                        "port_width", "port_height", "border_x", "border_y", "speed_x", "speed_y", "follow"});
        RoomView v;
        ReadBool(n, "enabled", &v.enabled);
        ReadInt(n, "view_x", &v.viewX);
        ReadInt(n, "view_y", &v.viewY);
        ReadInt(n, "view_width", &v.viewWidth);
        ReadInt(n, "view_height", &v.viewHeight);
        ReadInt(n, "port_x", &v.portX);
        ReadInt(n, "port_y", &v.portY);
        ReadInt(n, "port_width", &v.portWidth);
        ReadInt(n, "port_height", &v.portHeight);
        ReadInt(n, "border_x", &v.borderX);
        ReadInt(n, "border_y", &v.borderY);
        ReadInt(n, "speed_x", &v.speedX);
        ReadInt(n, "speed_y", &v.speedY);
        // Without the key followObject keeps its default; with it the object must exist.
        if (auto f = n.Get("follow")) v.followObject = ObjectRef(*f);
        return v;
    }
    ProjectLayer ReadLayer(const Node& n) {
        n.ExpectObject({"name", "id", "type", "depth", "visible", "x", "y", "speed_x", "speed_y", "instances",
                        "background", "tilemap", "sprites", "sequences", "effect", "legacy_tiles",
                        "particle_systems"});
        ProjectLayer layer;
        Node name = n.Require("name");
        layer.name = name.Text();
        if (layer.name.empty()) name.Fail("a layer needs a name");
        if (auto id = n.Get("id")) {
            // Negative ids are refused so that -1 can mark a layer that still needs one. An
            // explicit 0 is accepted, although assigned ids start at 1.
            layer.id = static_cast<int32_t>(id->Integer(0, std::numeric_limits<int32_t>::max()));
            if (!layerIds_.insert(layer.id).second)
                id->Fail("layer id " + std::to_string(layer.id) + " is used twice");
        } else {
            layer.id = -1;  // assigned once every given id is known
        }
        // The type is settled before any content is read, because the content keys below are
        // checked against it. Without the key the layer keeps its default type.
        if (auto t = n.Get("type")) {
            const std::string type = t->Text();
            if (type == "instances")
                layer.type = ProjectLayerType::Instances;
            else if (type == "background")
                layer.type = ProjectLayerType::Background;
            else if (type == "assets")
                layer.type = ProjectLayerType::Assets;
            else if (type == "tiles")
                layer.type = ProjectLayerType::Tiles;
            else if (type == "effect")
                layer.type = ProjectLayerType::Effect;
            else
                t->Fail("unknown layer type \"" + type + "\" (instances, background, assets, tiles or effect)");
        }
        ReadInt(n, "depth", &layer.depth);
        ReadBool(n, "visible", &layer.visible);
        ReadFloat(n, "x", &layer.x);
        ReadFloat(n, "y", &layer.y);
        ReadFloat(n, "speed_x", &layer.speedX);
        ReadFloat(n, "speed_y", &layer.speedY);
        // Content that does not fit the layer's type is refused rather than ignored, so a wrong or
        // forgotten "type" shows up as an error at that member. The same holds for the content
        // keys below, except "effect".
        if (auto instances = n.Get("instances")) {
            if (layer.type != ProjectLayerType::Instances)
                instances->Fail("only an instances layer places instances");
            for (const Node& e : instances->Elements()) layer.instances.push_back(ReadInstance(e));
        }
        if (auto b = n.Get("background")) {
            if (layer.type != ProjectLayerType::Background)
                b->Fail("only a background layer has a background");
            ReadLayerBackground(*b, &layer.background);
        }
        if (auto sprites = n.Get("sprites")) {
            if (layer.type != ProjectLayerType::Assets) sprites->Fail("only an assets layer has sprites");
            ProjectRoom_ReadAssetSprites(*sprites, &layer.assets.sprites);
        }
        if (auto tiles = n.Get("legacy_tiles")) {
            if (layer.type != ProjectLayerType::Assets) tiles->Fail("only an assets layer has legacy tiles");
            ProjectRoom_ReadAssetLegacyTiles(*tiles, &layer.assets.legacyTiles);
        }
        if (auto systems = n.Get("particle_systems")) {
            if (layer.type != ProjectLayerType::Assets)
                systems->Fail("only an assets layer places particle systems");
            ProjectRoom_ReadAssetParticleSystems(*systems, &layer.assets.particleSystems);
        }
        if (auto m = n.Get("tilemap")) {
            if (layer.type != ProjectLayerType::Tiles) m->Fail("only a tile layer has a tilemap");
            ReadTilemap(*m, &layer.tiles);
        }
        // An effect is accepted on a layer of any type, so there is no type check here.
        if (auto e = n.Get("effect")) layer.effect = ProjectLayer_ReadEffect(*e);
        if (auto sequences = n.Get("sequences")) {
            if (layer.type != ProjectLayerType::Assets)
                sequences->Fail("only an assets layer places sequences");
            for (const Node& e : sequences->Elements()) layer.assets.sequences.push_back(ReadLayerSequence(e));
        }
        return layer;
    }
    // {"tile_set" (index, or the name of a tile set of the project), "width", "height",
    //  "cells": width x height cell values, row after row}.
    void ReadTilemap(const Node& n, LayerTilesDef* t) const {
        n.ExpectObject({"tile_set", "width", "height", "cells"});
        // The lowest index is 0, so a tilemap cannot use -1 for no tile set, as an object can for
        // no sprite.
        t->tileSet = AssetRef(n.Require("tile_set"), out_->tileSets, "tile set", 0);
        t->widthCells = static_cast<uint32_t>(n.Require("width").Integer(1, 4096));
        t->heightCells = static_cast<uint32_t>(n.Require("height").Integer(1, 4096));
        const Node cells = n.Require("cells");
        const std::vector<Node> values = cells.Elements();
        // Cell x, y is value y * width + x, so the count has to match exactly. A map 3 wide and 2
        // high needs 6 values, and the value at position 4 belongs to x 1, y 1.
        if (values.size() != size_t{t->widthCells} * t->heightCells)
            cells.Fail("holds " + std::to_string(values.size()) + " cells, not width x height");
        // A cell may use all 32 bits. The range is checked before the cast, so the cast drops
        // nothing.
        for (const Node& c : values) t->cells.push_back(static_cast<uint32_t>(c.Integer(0, 0xFFFFFFFF)));
    }
    // A sequence element: {"sequence" (index), "name", "x", "y", "scale_x", "scale_y", "angle",
    // "speed" (speed scale), "head"}.
    static LayerSequenceDef ReadLayerSequence(const Node& n) {
        n.ExpectObject({"sequence", "name", "x", "y", "scale_x", "scale_y", "angle", "speed", "head"});
        LayerSequenceDef s;
        // Rooms are read before sequences, so there is no table yet to look a name up in: only an
        // index is accepted, and it is not compared with the number of sequences.
        s.sequenceIndex = n.Require("sequence").Int32();
        if (auto name = n.Get("name")) s.name = name->Text();
        ReadInt(n, "x", &s.x);
        ReadInt(n, "y", &s.y);
        ReadFloat(n, "scale_x", &s.scaleX);
        ReadFloat(n, "scale_y", &s.scaleY);
        ReadFloat(n, "angle", &s.angle);
        ReadFloat(n, "speed", &s.speedScale);
        ReadFloat(n, "head", &s.headPosition);
        return s;
    }
    void ReadLayerBackground(const Node& n, ProjectLayerBackground* b) const {
        n.ExpectObject({"visible", "foreground", "sprite", "tile_x", "tile_y", "stretch", "colour"});
        ReadBool(n, "visible", &b->visible);
        ReadBool(n, "foreground", &b->foreground);
        // Taken as a plain index; sprite names are resolved for an object's sprite and mask but
        // not here.
        ReadInt(n, "sprite", &b->sprite);
        ReadBool(n, "tile_x", &b->tileX);
        ReadBool(n, "tile_y", &b->tileY);
        ReadBool(n, "stretch", &b->stretch);
        ReadUInt(n, "colour", &b->colour);
    }
    ProjectInstance ReadInstance(const Node& n) {
        n.ExpectObject({"object", "x", "y", "id", "creation_code", "pre_create_code", "scale_x", "scale_y",
                        "image_speed", "image_index", "colour", "angle"});
        ProjectInstance inst;
        inst.objectIndex = ObjectRef(n.Require("object"));
        ReadInt(n, "x", &inst.x);
        ReadInt(n, "y", &inst.y);
        if (auto id = n.Get("id")) {
            // Ids below 100000 would read as object indices wherever an instance is named.
            inst.id = static_cast<int32_t>(id->Integer(100000, std::numeric_limits<int32_t>::max() - 1));
            // The set spans all rooms, so an instance id is unique in the whole project and not
            // just in its room or layer.
            if (!instanceIds_.insert(inst.id).second)
                id->Fail("instance id " + std::to_string(inst.id) + " is used twice");
        } else {
            // Marks the instance for AssignInstanceIds, which treats a negative id as not given.
            inst.id = -1;
        }
        inst.creationCodeIndex = OptionalCode(n, "creation_code");
        inst.preCreateCodeIndex = OptionalCode(n, "pre_create_code");
        ReadFloat(n, "scale_x", &inst.scaleX);
        ReadFloat(n, "scale_y", &inst.scaleY);
        ReadFloat(n, "image_speed", &inst.imageSpeed);
        ReadInt(n, "image_index", &inst.imageIndex);
        ReadUInt(n, "colour", &inst.colour);
        ReadFloat(n, "angle", &inst.angle);
        return inst;
    }

    void ReadRoomOrder(const std::optional<Node>& n) {
        // Without an explicit order the rooms run as they are listed: three rooms give 0, 1, 2.
        if (!n) {
            for (size_t i = 0; i < out_->rooms.size(); ++i)
                out_->roomOrder.push_back(static_cast<int32_t>(i));
            return;
        }
        // Rooms are given by name only. With rooms a, b and c, the order ["c", "a"] becomes 2, 0;
        // a room left out of the list is not added.
        for (const Node& e : n->Elements()) {
            auto it = roomIndex_.find(e.Text());
            if (it == roomIndex_.end()) e.Fail("no room named \"" + e.Text() + "\"");
            out_->roomOrder.push_back(it->second);
        }
        // Refuses a "room_order" that is present but empty; it does not fall back to the default
        // order.
        if (out_->roomOrder.empty()) n->Fail("the room order needs at least one room");
    }

    void ReadScripts(const Node& n) {
        std::set<std::string> names;
        for (const Node& e : n.Elements()) {
            ProjectScript script;
            // The short form is a plain string that serves as both the script's name and the name
            // of its compiled function.
            if (e.IsString()) {
                script.name = e.Text();
                script.codeIndex = Code(e);
            } else {
                e.ExpectObject({"name", "code", "constructor"});
                script.name = AssetName(e);
                // Without "code" the script's own name is looked up in the function list. Giving
                // "code" lets a script's name differ from its trace name.
                script.codeIndex = Code(e.Get("code") ? *e.Get("code") : e.Require("name"));
                ReadBool(e, "constructor", &script.constructor);
            }
            // Only script names must differ; two scripts may share one code index.
            if (!names.insert(script.name).second) e.Fail("a second script named \"" + script.name + "\"");
            out_->scripts.push_back(script);
        }
    }

    // Placed instances without an id take the free ids from 100000 up, in placement order.
    void AssignInstanceIds() {
        int64_t next = 100000;
        int64_t highest = -1;
        for (ProjectRoom& room : out_->rooms)
            for (ProjectLayer& layer : room.layers)
                for (ProjectInstance& inst : layer.instances) {
                    // Assigned ids are not added to the set; next only moves forward, so none is
                    // handed out twice. If 100001 is given and three instances have no id, those
                    // get 100000, 100002 and 100003.
                    if (inst.id < 0) {
                        while (instanceIds_.count(static_cast<int32_t>(next))) ++next;
                        inst.id = static_cast<int32_t>(next++);
                    }
                    // Counts given and assigned ids alike, since the header's counter has to lie
                    // above both.
                    highest = std::max<int64_t>(highest, inst.id);
                }
        ProjectHeader& h = out_->header;
        // A missing counter becomes the highest id plus one, so 100003 gives 100004, or 100000
        // when no instance is placed. A counter from the project is kept but must be above the
        // highest id: 100003 would be refused in that case.
        if (!h.lastInstanceId) {
            h.lastInstanceId = static_cast<uint32_t>(highest < 0 ? 100000 : highest + 1);
        } else if (highest >= 0 && int64_t(*h.lastInstanceId) <= highest) {
            // New instances take ids from this counter: it must start above every placed id.
            throw ProjectError("header.last_instance_id: " + std::to_string(*h.lastInstanceId) +
                               " is not above the highest placed instance id " + std::to_string(highest));
        }
    }
    // Layers without an id take the free ids from 1 up.
    void AssignLayerIds() {
        // If ids 1 and 3 are given, the layers without one get 2, 4 and so on, through all rooms
        // in order. As with instances, next only moves forward and so never repeats an id.
        int32_t next = 1;
        for (ProjectRoom& room : out_->rooms)
            for (ProjectLayer& layer : room.layers) {
                if (layer.id >= 0) continue;
                while (layerIds_.count(next)) ++next;
                layer.id = next++;
            }
    }

    // Not owned; it is filled in place while reading.
    Project* out_;
    std::string listName_;
    std::unordered_map<std::string, int32_t> codeIndex_;
    std::unordered_map<std::string, int32_t> objectIndex_;
    std::unordered_map<std::string, int32_t> roomIndex_;
    // This set and layerIds_ hold only the ids written in the project, not those assigned
    // afterwards.
    std::set<int32_t> instanceIds_;
    std::set<int32_t> layerIds_;
};

// The "functions" member of the root, as a path relative to baseDir.
std::optional<std::string> FunctionListKey(json_object* root, const std::string& sourceName,
                                           const std::string& baseDir) {
    const Node node{root, ""};
    // A root that is no object has no key to offer; the caller then reports that there is no
    // function list.
    if (!node.IsObject()) return std::nullopt;
    try {
        auto key = node.Get("functions");
        if (!key) return std::nullopt;
        const std::filesystem::path path(key->Text());
        // An absolute path is used as it stands. A relative one is joined to baseDir, or left
        // relative to the working folder when baseDir is empty.
        return (path.is_absolute() || baseDir.empty() ? path : std::filesystem::path(baseDir) / path)
            .string();
    } catch (const ProjectError& e) {
        // The source name is added here because the caller's handler passes the message on
        // unchanged.
        throw ProjectError(sourceName + ": " + e.what());
    }
}

// Clears *out before reading, so nothing from an earlier read survives. After a failure *out holds
// whatever was read up to the error and should not be used. Messages get the source name in front
// here, since those from the nodes lack it.
bool ReadTree(json_object* root, const std::string& sourceName, const std::vector<std::string>& functions,
              const std::string& listName, Project* out, std::string* error) {
    *out = Project();
    try {
        ProjectReader reader(functions, listName, out);
        reader.Read(Node{root, ""});
        return true;
    } catch (const ProjectError& e) {
        *error = sourceName + ": " + e.what();
        return false;
    }
}

}  // namespace

// Takes the function names directly instead of loading a list, so a "functions" key has no effect.
// Includes are not resolved and baseDir is not set. Messages about unknown functions call the list
// "given".
bool Project_ParseJsonWithFunctions(std::string_view json, const std::string& sourceName,
                                    const std::vector<std::string>& functions, Project* out,
                                    std::string* error) {
    try {
        // The nodes work on the raw tree pointer, so root has to stay alive until ReadTree
        // returns.
        JsonPtr root = ParseJsonText(json, sourceName);
        return ReadTree(root.get(), sourceName, functions, "given", out, error);
    } catch (const ProjectError& e) {
        *error = e.what();
        return false;
    }
}

bool Project_ParseJson(std::string_view json, const std::string& sourceName, const std::string& baseDir,
                       const std::optional<std::string>& functionListPath, Project* out, std::string* error) {
    try {
        JsonPtr root = ParseJsonText(json, sourceName);
        // Comes before anything looks at the tree, so that both the "functions" lookup and the
        // reader see it with its includes resolved.
        Project_ResolveIncludes(root.get(), baseDir);
        std::optional<std::string> listPath = functionListPath;
        // A path from the caller wins over the project's key and is used as given, without being
        // joined to baseDir.
        if (!listPath) listPath = FunctionListKey(root.get(), sourceName, baseDir);
        if (!listPath) {
            *error = sourceName + ": no compiled-function list (give \"functions\" or --functions)";
            return false;
        }
        std::vector<std::string> functions;
        // The loader has already set *error, with the list's own path in it.
        if (!FunctionList_Load(*listPath, &functions, error)) return false;
        if (!ReadTree(root.get(), sourceName, functions, *listPath, out, error)) return false;
        // Has to follow ReadTree, which resets *out and would wipe the folder if it were set
        // earlier.
        out->baseDir = baseDir;
        return true;
    } catch (const ProjectError& e) {
        *error = e.what();
        return false;
    }
}

bool Project_Load(const std::string& path, const std::optional<std::string>& functionListPath, Project* out,
                  std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open the project file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // For "games/a.json" the folder is "games"; for a bare "a.json" it is empty, and relative
    // names then count from the working folder.
    const std::string baseDir = std::filesystem::path(path).parent_path().string();
    return Project_ParseJson(text.str(), path, baseDir, functionListPath, out, error);
}

}  // namespace datafile
