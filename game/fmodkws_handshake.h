// The text the music wrapper library answers to its handshake, shared by the library
// (game/fmodkws/) and the game, which compares the answer with it at start-up: a library of
// another build or none at all answers something else, and the game then knows its music
// calls do nothing.
#pragma once

constexpr const char kFmodkwsHandshake[] = "FMODKWS 1: Ogg streams on their own device";
