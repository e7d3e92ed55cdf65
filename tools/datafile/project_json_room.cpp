/*
 * Reads the older parts of a project room, and the sprite, legacy tile and particle-system
 * elements of asset layers, into the structs the room chunk uses. Each element reader first names
 * the keys it accepts, then starts from a default struct and overwrites the fields whose keys are
 * present. The public functions append to or fill what the caller passes in and clear nothing
 * first. In the room reader the format level has to be known before the sequence list is looked
 * at.
 */
#include "datafile/project_json_room.h"

#include <limits>

namespace datafile {

// Starts from the defaults of RoomBackground, so a slot that lists just "background" and "visible"
// keeps the rest unchanged.
static RoomBackground ReadBackgroundSlot(const Node& n) {
    n.ExpectObject({"visible", "foreground", "background", "x", "y", "tile_x", "tile_y", "speed_x", "speed_y",
                    "stretch"});
    RoomBackground b;
    ReadBool(n, "visible", &b.visible);
    ReadBool(n, "foreground", &b.foreground);
    ReadInt(n, "background", &b.backgroundIndex);
    ReadInt(n, "x", &b.x);
    ReadInt(n, "y", &b.y);
    ReadBool(n, "tile_x", &b.tileX);
    ReadBool(n, "tile_y", &b.tileY);
    ReadInt(n, "speed_x", &b.speedX);
    ReadInt(n, "speed_y", &b.speedY);
    ReadBool(n, "stretch", &b.stretch);
    return b;
}

// "background" is the index of the image the tile is cut from; "source_x" and "source_y" are the
// corner of the cut, "x" and "y" the place in the room.
static RoomTile ReadTile(const Node& n) {
    n.ExpectObject({"x", "y", "background", "source_x", "source_y", "width", "height", "depth", "id",
                    "scale_x", "scale_y", "colour"});
    RoomTile t;
    ReadInt(n, "x", &t.x);
    ReadInt(n, "y", &t.y);
    ReadInt(n, "background", &t.backgroundIndex);
    ReadInt(n, "source_x", &t.sourceX);
    ReadInt(n, "source_y", &t.sourceY);
    ReadInt(n, "width", &t.width);
    ReadInt(n, "height", &t.height);
    ReadInt(n, "depth", &t.depth);
    ReadInt(n, "id", &t.tileId);
    ReadFloat(n, "scale_x", &t.scaleX);
    ReadFloat(n, "scale_y", &t.scaleY);
    ReadUInt(n, "colour", &t.colour);
    return t;
}

static LayerSpriteDef ReadAssetSprite(const Node& n) {
    n.ExpectObject({"name", "sprite", "x", "y", "scale_x", "scale_y", "colour", "image_speed", "speed_type",
                    "image_index", "angle"});
    LayerSpriteDef s;
    if (auto name = n.Get("name")) s.name = name->Text();
    ReadInt(n, "sprite", &s.spriteIndex);
    ReadInt(n, "x", &s.x);
    ReadInt(n, "y", &s.y);
    ReadFloat(n, "scale_x", &s.scaleX);
    ReadFloat(n, "scale_y", &s.scaleY);
    ReadUInt(n, "colour", &s.colour);
    ReadFloat(n, "image_speed", &s.imageSpeed);
    ReadInt(n, "speed_type", &s.speedType);
    ReadFloat(n, "image_index", &s.imageIndex);
    ReadFloat(n, "angle", &s.angle);
    return s;
}

// Elements are appended in array order after whatever the caller already has in out.
void ProjectRoom_ReadAssetSprites(const Node& n, std::vector<LayerSpriteDef>* out) {
    for (const Node& s : n.Elements()) out->push_back(ReadAssetSprite(s));
}

// Differs from a room tile in taking its image from a sprite and in having no depth or id key; the
// source corner lands in left and top.
static LayerLegacyTileDef ReadAssetLegacyTile(const Node& n) {
    n.ExpectObject({"x", "y", "sprite", "source_x", "source_y", "width", "height", "scale_x", "scale_y",
                    "colour"});
    LayerLegacyTileDef t;
    ReadInt(n, "x", &t.x);
    ReadInt(n, "y", &t.y);
    ReadInt(n, "sprite", &t.spriteIndex);
    ReadInt(n, "source_x", &t.left);
    ReadInt(n, "source_y", &t.top);
    ReadInt(n, "width", &t.width);
    ReadInt(n, "height", &t.height);
    ReadFloat(n, "scale_x", &t.scaleX);
    ReadFloat(n, "scale_y", &t.scaleY);
    ReadUInt(n, "colour", &t.colour);
    return t;
}

void ProjectRoom_ReadAssetLegacyTiles(const Node& n, std::vector<LayerLegacyTileDef>* out) {
    for (const Node& t : n.Elements()) out->push_back(ReadAssetLegacyTile(t));
}

static LayerParticleSystemDef ReadAssetParticleSystem(const Node& n) {
    n.ExpectObject({"name", "particle_system", "x", "y", "scale_x", "scale_y", "colour", "angle"});
    LayerParticleSystemDef p;
    if (auto name = n.Get("name")) p.name = name->Text();
    // The one required key here, since an element without a system has nothing to show. The upper
    // bound keeps the cast to 32 bits from changing the value, and the lower one refuses negative
    // indices.
    p.particleSystemIndex = static_cast<int32_t>(
        n.Require("particle_system").Integer(0, std::numeric_limits<int32_t>::max()));
    ReadInt(n, "x", &p.x);
    ReadInt(n, "y", &p.y);
    ReadFloat(n, "scale_x", &p.scaleX);
    ReadFloat(n, "scale_y", &p.scaleY);
    ReadUInt(n, "colour", &p.colour);
    ReadFloat(n, "angle", &p.angle);
    return p;
}

void ProjectRoom_ReadAssetParticleSystems(const Node& n, std::vector<LayerParticleSystemDef>* out) {
    for (const Node& p : n.Elements()) out->push_back(ReadAssetParticleSystem(p));
}

// Writes straight into the room instead of returning a struct, so absent keys keep the room's own
// defaults, such as gravity_y 10 and pixels_to_metres 0.1.
static void ReadPhysics(const Node& n, ProjectRoomLegacy* out) {
    n.ExpectObject({"enabled", "gravity_x", "gravity_y", "pixels_to_metres"});
    ReadBool(n, "enabled", &out->physicsEnabled);
    ReadFloat(n, "gravity_x", &out->gravityX);
    ReadFloat(n, "gravity_y", &out->gravityY);
    ReadFloat(n, "pixels_to_metres", &out->pixelsToMetres);
}

// Does not call ExpectObject on the room, because n also carries keys that belong to other
// readers; kProjectRoomLegacyKeys lists the ones read here. A key added below belongs in that list
// too.
void ProjectRoom_ReadLegacy(const Node& n, ProjectRoomLegacy* out) {
    // Read before "sequences", whose check further down depends on the final level.
    if (auto level = n.Get("format_level")) out->formatLevel = static_cast<int16_t>(level->Integer(1, 3));
    ReadBool(n, "second_view", &out->secondView);
    ReadBool(n, "clear_display", &out->clearDisplay);
    if (auto backgrounds = n.Get("backgrounds")) {
        // A room has exactly eight background slots.
        const std::vector<Node> elements = backgrounds->Elements();
        // Fewer than eight are accepted and kept as given: two entries yield two elements, with no
        // padding added here.
        if (elements.size() > 8) backgrounds->Fail("a room has at most 8 backgrounds");
        for (const Node& b : elements) out->backgrounds.push_back(ReadBackgroundSlot(b));
    }
    if (auto tiles = n.Get("tiles"))
        for (const Node& t : tiles->Elements()) out->tiles.push_back(ReadTile(t));
    if (auto physics = n.Get("physics")) ReadPhysics(*physics, out);
    if (auto sequences = n.Get("sequences")) {
        // The room's stored sequence list exists from format level 3 on.
        if (out->formatLevel < 3) sequences->Fail("a room sequence list needs format level 3");
        for (const Node& s : sequences->Elements())
            out->sequences.push_back(static_cast<int32_t>(s.Integer(0, std::numeric_limits<int32_t>::max())));
    }
}

}  // namespace datafile
