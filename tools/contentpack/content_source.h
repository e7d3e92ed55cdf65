// The content source folder (game/world/content) read into the payload of the content file:
// one JSON object whose members are the tables the game unpacks ("data_items", "data_text",
// ...). Every record is checked for the shape its reader in the game needs, so a mistake in
// the source stops the build with a message instead of showing up as a blank text in play.
//
// The folder holds one file per kind of record, each a JSON object from record id to record:
//   items.json, enemies.json, skills.json, artifacts.json  ids "0", "1", ... without gaps
//   quests.json                                            ids "0" to "99", every one
//   dialogues.json, choices.json                           text ids and choice ids
// and the common interface texts, one file per language: common/ENG.json, common/ESP.json,
// common/FRA.json, common/JAP.json, each a JSON object from text key to text.
#pragma once

#include <filesystem>
#include <string>

namespace contentpack {

// The compact JSON text of the payload read from folder. Throws ContentError naming the file
// and the record at the first fault.
std::string ContentSource_ReadPayload(const std::filesystem::path& folder);

}  // namespace contentpack
