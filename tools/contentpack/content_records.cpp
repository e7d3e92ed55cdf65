/*
 * Checks single records of the game's content and throws a ContentError at the first fault; a
 * record that passes is left unchanged and nothing is returned. Each check starts an At at the
 * record's root and steps down with Member and Child, which extend the path that Fail puts into
 * its message. Checks for the kinds of record that the game rewrites run CheckLayout over the
 * whole tree first, and the member checks after it rely on that.
 */
#include "contentpack/content_records.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "contentpack/content_json.h"
#include "contentpack/content_text.h"

namespace contentpack {

namespace {

// Rules on a text beyond being a string.
enum TextRule : unsigned {
    // The rules are bits joined with |, so a text can be held to several at once.
    kAnyText = 0,
    kNoQuoting = 1,    // rewritten by the game in a layout that escapes neither " nor backslash
    kTagsChecked = 2,  // a dialogue line: its tags must be well formed
    kNoTags = 4,       // put into dialogue lines in place of a tag: may hold none
};

// A value inside a record and the member path that leads to it, for messages.
struct At {
    // Neither the value nor the record is owned, so an At must not outlive the record it was made
    // from.
    json_object* v;
    const Record& r;
    std::string path;

    // A fault deep in a record reads like "items.json: record 12: NAME.ENG: must be a text". It
    // never returns, so code after a failed test can take the value as good.
    [[noreturn]] void Fail(const std::string& what) const {
        throw ContentError(r.file + ": record " + r.id + (path.empty() ? "" : ": " + path) + ": " + what);
    }
    bool Is(json_type type) const { return json_object_is_type(v, type); }
    At Child(const std::string& name, json_object* value) const {
        return At{value, r, path.empty() ? name : path + "." + name};
    }
    // A member written as null counts as present: json-c hands it over as a null pointer, which Is
    // sees as json_type_null. Calling Member without using the result therefore demands presence
    // only.
    At Member(const char* key) const {
        if (!Is(json_type_object)) Fail("must be a JSON object");
        json_object* value = nullptr;
        if (!json_object_object_get_ex(v, key, &value)) Fail(std::string("missing member ") + key);
        return Child(key, value);
    }
    bool Has(const char* key) const { return json_object_object_get_ex(v, key, nullptr); }
    // The view points into the JSON tree and lives no longer than it. The explicit length keeps a
    // text with a zero character whole.
    std::string_view Text(unsigned rules = kAnyText) const {
        if (!Is(json_type_string)) Fail("must be a text");
        const std::string_view text(json_object_get_string(v),
                                    static_cast<size_t>(json_object_get_string_len(v)));
        if (rules & kNoQuoting) {
            const std::string bad = ContentText_BadQuoting(text);
            if (!bad.empty()) Fail("holds " + bad + ", which the game's record files cannot carry");
        }
        if (rules & kTagsChecked) {
            const std::string bad = ContentText_BadTag(text);
            if (!bad.empty()) Fail(bad);
        }
        if (rules & kNoTags) {
            const std::string tag = ContentText_AnyTag(text);
            if (!tag.empty())
                Fail("holds the tag " + tag + "; this text is put in place of tags and may hold none");
        }
        return text;
    }
    double Number() const {
        // The type is tested first because json-c would also convert a text such as "5" to a
        // number.
        if (!Is(json_type_int) && !Is(json_type_double)) Fail("must be a number");
        const double d = json_object_get_double(v);
        if (!std::isfinite(d)) Fail("must be a finite number");
        return d;
    }
    // The comparison is exact, so "sword" does not pass for "SWORD".
    void OneOf(std::initializer_list<std::string_view> allowed) const {
        const std::string_view text = Text();
        for (const std::string_view a : allowed)
            if (text == a) return;
        std::string list;
        for (const std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        Fail("\"" + std::string(text) + "\" is not one of " + list);
    }
};

At Top(const Record& r) {
    At at{r.value, r, ""};
    if (!at.Is(json_type_object)) at.Fail("must be a JSON object");
    return at;
}

// A text written once per language: {"ENG": ..., "ESP": ..., "FRA": ..., "JAP": ...}.
void Localized(const At& at, unsigned rules) {
    // Demands all the languages but does not refuse further members; CheckArtifact does that
    // itself.
    for (const char* language : kLanguages) at.Member(language).Text(rules);
}

void Numbers(const At& at, std::initializer_list<const char*> names) {
    for (const char* name : names) at.Member(name).Number();
}

// Items, artifacts, skills and quests are rewritten by the game member by member in a layout
// that knows objects, texts, numbers and booleans only: an array or a null would come out as
// text that no longer parses.
void CheckLayout(const At& at) {
    // Walks down through nested objects, so a fault is reported with its full path, such as
    // BOOST_STAT.STR. Numbers and booleans match no branch and pass.
    if (at.Is(json_type_object)) {
        json_object_object_foreach(at.v, key, value) CheckLayout(at.Child(key, value));
    } else if (at.Is(json_type_array) || at.Is(json_type_null)) {
        at.Fail("the game's record files carry only objects, texts, numbers and booleans");
    } else if (at.Is(json_type_string)) {
        // This reaches texts at any depth, also in members that no check names, so later calls of
        // Text() need not ask for kNoQuoting again.
        at.Text(kNoQuoting);
    }
}

}  // namespace

void CheckItem(const Record& r) {
    const At at = Top(r);
    CheckLayout(at);
    Localized(at.Member("NAME"), kNoQuoting | kNoTags);
    Localized(at.Member("DESC"), kNoQuoting);
    // SPECIAL and THROWABLE need only be present; CheckLayout has already ruled out null and
    // arrays.
    at.Member("SPECIAL");
    at.Member("THROWABLE");
    at.Member("TYPE").Text();
    at.Member("SFX").Text();
    // Any other name would silently read as no kind.
    at.Member("KIND").OneOf({"SWORD", "DAGGER", "AXE", "HAMMER", "PROJECTILE", "BOW", "CON-FOOD",
                             "CON-POTION", "SHIELD", "KEY-ITEM", "CLOAK", "AMULET", "NONE"});
    Numbers(at, {"TIER", "PRICE_BUY", "PRICE_SELL", "STR", "DEF", "CON", "LCK", "STA", "SPD"});
    Numbers(at.Member("HEAL"), {"HP", "STA", "STAT"});
    Numbers(at.Member("BOOST_STAT"), {"STR", "DEF", "CON", "LCK"});
    Numbers(at.Member("BOOST_TIME"), {"STR", "DEF", "CON", "LCK"});
}

void CheckEnemy(const Record& r) {
    // There is no CheckLayout here: DROPS is an array, which it would refuse, and enemy texts may
    // hold quotes.
    const At at = Top(r);
    Localized(at.Member("NAME"), kAnyText);
    Numbers(at, {"HP", "STR", "DEF", "SCR", "XP", "LVL"});
    at.Member("TYPE").Text();
    at.Member("SPECIAL");
    const At drops = at.Member("DROPS");
    if (!drops.Is(json_type_array)) drops.Fail("must be an array of {ITEM, RATE}");
    // An empty array passes, for an enemy that drops nothing.
    for (size_t i = 0; i < json_object_array_length(drops.v); ++i) {
        const At drop = drops.Child(std::to_string(i), json_object_array_get_idx(drops.v, i));
        const double item = drop.Member("ITEM").Number();
        // 3 and 3.0 pass, while 3.5 and -1 fail; kLastItemId itself is still allowed. Asking for
        // the member again gives the message a path such as DROPS.2.ITEM.
        if (item != std::floor(item) || item < 0 || item > kLastItemId)
            drop.Member("ITEM").Fail("must be an item id from 0 to " + std::to_string(kLastItemId));
        drop.Member("RATE").Number();
    }
}

void CheckSkill(const Record& r) {
    const At at = Top(r);
    CheckLayout(at);
    // Unlike an item's name, a skill's name may hold tags.
    Localized(at.Member("NAME"), kNoQuoting);
    Localized(at.Member("DESC"), kNoQuoting);
    at.Member("COST").Number();
}

void CheckArtifact(const Record& r) {
    const At at = Top(r);
    CheckLayout(at);
    // The game takes every member as a language section, so only the languages may stand here.
    json_object_object_foreach(at.v, key, value) {
        (void)value;
        // This loop refuses additional members and the next one demands each language, so together
        // they allow exactly the set in kLanguages.
        bool language = false;
        for (const char* l : kLanguages) language = language || std::string_view(key) == l;
        if (!language)
            at.Fail(std::string("member ") + key + " is no language; write ENG, ESP, FRA and JAP only");
    }
    for (const char* language : kLanguages) {
        const At section = at.Member(language);
        for (const char* text : {"NAME", "DESC_SHORT", "DESC_LONG"}) section.Member(text).Text();
    }
}

void CheckQuest(const Record& r) {
    const At at = Top(r);
    CheckLayout(at);
    // The language sections stand beside LVL, MAIN and NPC here, so other members cannot be
    // refused as they are for an artifact.
    for (const char* language : kLanguages) {
        const At section = at.Member(language);
        section.Member("NAME").Text();
        section.Member("DESC").Text();
    }
    at.Member("LVL");
    at.Member("MAIN");
    at.Member("NPC");
}

void CheckDialogue(const Record& r) {
    // Top is not used because the root of a dialogue is an array, not an object.
    const At at{r.value, r, ""};
    if (!at.Is(json_type_array) || json_object_array_length(at.v) == 0)
        at.Fail("a dialogue must be a non-empty array of lines");
    for (size_t i = 0; i < json_object_array_length(at.v); ++i) {
        const At line = at.Child("line " + std::to_string(i), json_object_array_get_idx(at.v, i));
        line.Member("CHAR").Text();
        Localized(line.Member("TEXT"), kTagsChecked);
        // POS and EMO may be left out, but a null counts as present and fails as not being a text.
        // Has can be asked here because Member("CHAR") has shown the line to be an object.
        for (const char* optional : {"POS", "EMO"})
            if (line.Has(optional)) line.Member(optional).Text();
    }
}

void CheckChoiceList(const Record& r) {
    const At at{r.value, r, ""};
    // Anything but an array counts as length 0, so the one range test below refuses a wrong type,
    // an empty list and five or more answers.
    const size_t n = at.Is(json_type_array) ? json_object_array_length(at.v) : 0;
    if (n < 1 || n > 4) at.Fail("a choice list must be an array of one to four answers");
    for (size_t i = 0; i < n; ++i) {
        const At answer = at.Child("answer " + std::to_string(i), json_object_array_get_idx(at.v, i));
        Localized(answer.Member("TEXT"), kAnyText);
        answer.Member("ICON").OneOf({"HAPPY", "SAD", "NEUTRAL", "ANGRY"});
    }
}

}  // namespace contentpack
