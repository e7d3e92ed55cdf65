// The SCPT reader and the table's start and end of life.
#include <string>

#include "code/console.h"
#include "script/script.h"
#include "script/script_table.h"

void Script_Init() {
    ScriptTable& table = Script_Table();
    if (table.scripts.empty() && table.names.empty()) return;
    OutputConsole_Printf("Script_Init called with Script_Main_number %d\n", Script_GetCount());
    Script_Clear();
}

// Reads the entry of script index at offset into the table.
static bool LoadEntry(ImageReader& reader, uint32_t index, uint32_t offset) {
    const char* name = nullptr;
    uint32_t codeWord = 0;
    if (!reader.RecordText(offset, 0, &name, "name") ||
        !reader.RecordWord(offset, 1, &codeWord, "code word")) {
        return false;
    }
    ScriptTable& table = Script_Table();
    auto script = std::make_unique<CScript>();
    script->name = name;
    // Compiled mode: the code word is always kept (never a text copy).
    script->codeWord = codeWord;
    table.scripts[index] = std::move(script);
    table.names[index] = name != nullptr ? std::make_unique<std::string>(name) : nullptr;
    return true;
}

bool Script_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Script_Clear();
    ImageReader reader(image, payloadOffset, payloadSize, "SCPT");
    uint32_t count = 0;
    bool ok = reader.PayloadWord(0, &count, "script count");
    // The count's offsets must all lie inside the chunk before the table is sized by it.
    if (ok && count > payloadSize / 4 - 1) {
        ok = reader.Fail("is " + std::to_string(count) + ", more entries than the chunk holds",
                         "script count");
    }
    if (ok) {
        Script_Table().scripts.resize(count);
        Script_Table().names.resize(count);
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = 0;
        reader.SetContext("script " + std::to_string(i));
        ok = reader.PayloadWord(uint64_t{i} + 1, &offset, "entry offset");
        if (ok && offset != 0) ok = LoadEntry(reader, i, offset);
    }
    if (!ok) {
        Script_Clear();
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    return true;
}

void Script_Free() {
    ScriptTable& table = Script_Table();
    OutputConsole_Printf("Script_Free called with %d and global %d\n", Script_GetCount(),
                         static_cast<int32_t>(table.globalInitCodes.size()));
    Script_Clear();
}
