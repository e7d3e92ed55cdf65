#include "datafile/project_json_room.h"

namespace datafile {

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

void ProjectRoom_ReadAssetSprites(const Node& n, std::vector<LayerSpriteDef>* out) {
    for (const Node& s : n.Elements()) out->push_back(ReadAssetSprite(s));
}

static void ReadPhysics(const Node& n, ProjectRoomLegacy* out) {
    n.ExpectObject({"enabled", "gravity_x", "gravity_y", "pixels_to_metres"});
    ReadBool(n, "enabled", &out->physicsEnabled);
    ReadFloat(n, "gravity_x", &out->gravityX);
    ReadFloat(n, "gravity_y", &out->gravityY);
    ReadFloat(n, "pixels_to_metres", &out->pixelsToMetres);
}

void ProjectRoom_ReadLegacy(const Node& n, ProjectRoomLegacy* out) {
    if (auto level = n.Get("format_level")) out->formatLevel = static_cast<int16_t>(level->Integer(1, 3));
    ReadBool(n, "second_view", &out->secondView);
    ReadBool(n, "clear_display", &out->clearDisplay);
    if (auto backgrounds = n.Get("backgrounds")) {
        // A room has exactly eight background slots.
        const std::vector<Node> elements = backgrounds->Elements();
        if (elements.size() > 8) backgrounds->Fail("a room has at most 8 backgrounds");
        for (const Node& b : elements) out->backgrounds.push_back(ReadBackgroundSlot(b));
    }
    if (auto tiles = n.Get("tiles"))
        for (const Node& t : tiles->Elements()) out->tiles.push_back(ReadTile(t));
    if (auto physics = n.Get("physics")) ReadPhysics(*physics, out);
}

}  // namespace datafile
