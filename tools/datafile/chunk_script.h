// Encoders of the script chunk (SCPT), the extension chunk (EXTN) and the feature-name chunk (FEAT).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct ScriptEntry {
    std::optional<std::string> name;  // e.g. "qvl_Script_player_update_stats"
    uint32_t codeIndex = 0;           // bits 0-30 of the code word
    bool constructor = false;         // bit 31
};

// Append a SCPT chunk: count, one entry offset per script index (absent: 0), the entries.
ChunkWriter& Scpt_Encode(ImageBuilder& builder, const std::vector<std::optional<ScriptEntry>>& scripts);

struct ExtensionFunction {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t kind = 0;
    int32_t resultType = 2;  // 1 text, else number
    std::optional<std::string> externalName;
    std::vector<int32_t> argumentTypes;
};

struct ExtensionFile {
    std::optional<std::string> fileName;
    std::optional<std::string> finalFunction;
    std::optional<std::string> initFunction;
    int32_t kind = 0;
    std::vector<ExtensionFunction> functions;
};

struct ExtensionOption {
    std::optional<std::string> name;
    std::optional<std::string> value;  // Base64 text
    int32_t kind = 0;                  // 0 bool, 1 number, 2 text
};

struct ExtensionPackage {
    std::optional<std::string> idText;
    std::optional<std::string> name;
    std::optional<std::string> thirdText;
    std::vector<ExtensionFile> files;
    std::vector<ExtensionOption> options;
};

// Append an EXTN chunk: package count, package offsets (absent: 0), then the records.
ChunkWriter& Extn_Encode(ImageBuilder& builder, const std::vector<std::optional<ExtensionPackage>>& packages);

// Append a FEAT chunk: u32 count, then string references (absent: 0).
ChunkWriter& Feat_Encode(ImageBuilder& builder, const std::vector<std::optional<std::string>>& names);

}  // namespace datafile
