// Shared pieces of the loader tests: a fixture that gives each test empty loader, header,
// option, room, script, texture and built-in tables with the collector in a known state,
// and a small game written with the data-file writer that tests extend or damage.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../object/instance_test_support.h"
#include "code/code.h"
#include "code/global_struct.h"
#include "code/script_error.h"
#include "datafile/chunk_code.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_object.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_script.h"
#include "datafile/chunk_texture.h"
#include "datafile/image_builder.h"
#include "function/function_registry.h"
#include "graphics_api/shader_table.h"
#include "script/image_reader.h"
#include "loader/debug_side_file.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "option/header.h"
#include "option/options.h"
#include "room/room_table.h"
#include "script/script.h"
#include "script/script_execute.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_table.h"

namespace loadtest {

// A header for format version (the new layouts from 15), playing room 0 first.
inline datafile::Gen8Chunk Header(uint8_t version = 15) {
    datafile::Gen8Chunk header;
    header.formatVersion = version;
    header.roomOrder = {0};
    return header;
}

// The chunks a test adds between the header and the rest of the minimal game.
using Extra = std::function<void(datafile::ImageBuilder&)>;

// The minimal game: GEN8, the test's chunks, OBJT with one object, ROOM with rooms
// "room0" and "room1", STRG last.
inline std::vector<uint8_t> MinimalFile(const Extra& extra = {},
                                        const datafile::Gen8Chunk& header = Header()) {
    datafile::ImageBuilder builder;
    datafile::Gen8_Encode(builder, header);
    if (extra) extra(builder);
    datafile::ObjtChunk objects;
    objects.formatVersion = header.formatVersion;
    datafile::ObjectEntry object;
    object.name = "o_thing";
    objects.objects.push_back(object);
    datafile::Objt_Encode(builder, objects);
    datafile::RoomEntry room0;
    room0.name = "room0";
    datafile::RoomEntry room1;
    room1.name = "room1";
    datafile::Room_Encode(builder, {room0, room1});
    builder.PlaceStrings();
    return builder.Build();
}

// The little-endian word at offset of bytes.
inline uint32_t WordAt(const uint8_t* bytes, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, bytes + offset, 4);
    return word;
}

class LoaderTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        Error_ResetStateForTest();
        ResetTables();
    }
    void TearDown() override {
        Script_SetGlobalInitCodes({});
        Script_Clear();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
        GlobalStruct_Clear();
        ResetTables();
        Error_ResetStateForTest();
        insttest::InstanceTest::TearDown();
    }

    static void ResetTables() {
        Loader_Shutdown();
        Function_Clear();
        Header_Reset();
        Options_ResetProcess();
        Room_ResetTable();
        Texture_FreeAll();
        // The shader table names point into the data file just freed.
        Shader_FreeAll();
        EmbeddedImages_Clear();
    }

    // Adopts bytes as the image and runs the first pass; the image start in *image.
    bool FirstPass(std::vector<uint8_t> bytes, uint8_t** image = nullptr) {
        const size_t size = bytes.size();
        uint8_t* start = Loader_AdoptImage(std::move(bytes));
        if (image != nullptr) *image = start;
        return Code_Load(start, size);
    }
    // Both passes; false when either refused.
    bool LoadBoth(std::vector<uint8_t> bytes) { return FirstPass(std::move(bytes)) && LoadGameData(); }
};

}  // namespace loadtest
