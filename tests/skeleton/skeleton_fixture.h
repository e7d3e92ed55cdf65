// The small hand-written skeleton the skeleton tests share: four bones, a region body, a
// mesh arm on an additive slot, a head with a dark colour and a second skin, a bounding
// box, two animations (walk: 0.5 s with two events; idle: 1 s) on a one-page atlas.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "skeleton/sk_atlas.h"
#include "skeleton/sk_json.h"

inline std::string SkFixture_Text(const char* name) {
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "data" / name;
    std::ifstream file(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct SkFixture {
    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    std::string error;

    SkFixture() {
        const std::string atlasText = SkFixture_Text("hero.atlas");
        const std::string json = SkFixture_Text("hero.json");
        atlas = SkAtlas_Parse(atlasText.data(), atlasText.size(), "", SkAtlasHooks{}, &error);
        if (atlas != nullptr) data = SkJson_ReadSkeletonData(json.data(), json.size(), atlas.get(), &error);
    }
};
