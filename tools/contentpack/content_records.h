// The shapes of the content's records: for each kind, the members its reader in the game
// takes, with their kinds, and the rules on their texts. A check throws ContentError naming
// the file, the record and the member at the first fault.
#pragma once

#include <json-c/json.h>

#include <string>

namespace contentpack {

// The language prefixes every text is written in, in the game's language order.
inline constexpr const char* kLanguages[] = {"ENG", "ESP", "FRA", "JAP"};

// The record counts the game reads (ids 0 to count - 1).
constexpr int kItemCount = 242;
constexpr int kQuestCount = 100;
constexpr int kSkillCount = 12;
constexpr int kArtifactCount = 24;

// One record of a source file.
struct Record {
    json_object* value;
    std::string file;  // "items.json"
    std::string id;    // "7", "DIALOG_A0_00"
};

void CheckItem(const Record& r);
void CheckEnemy(const Record& r);
void CheckSkill(const Record& r);
void CheckArtifact(const Record& r);
void CheckQuest(const Record& r);
// A dialogue: its lines in the order they are shown.
void CheckDialogue(const Record& r);
// A choice list: one to four answers.
void CheckChoiceList(const Record& r);

}  // namespace contentpack
