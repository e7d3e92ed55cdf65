/*
 * Turns script text into a list of ProbeAction values, checking syntax and ranges on the way.
 * ProbeScript_Parse cuts out a line, reads its frame and action word, finds the kind in kActions
 * and gives the remainder to LineParser::Arguments, which fills the fields that kind uses. The
 * helpers shorten a shared string_view by reference, so the order of calls must follow the order
 * of the fields on the line. The first failure writes its message and passes false up to the
 * caller. Text kept in an action is copied, so the result does not depend on the input staying
 * alive.
 */
#include "probe_script.h"

#include <json-c/json.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "support/json_convert.h"

namespace {

// The highest frame a script may name: far beyond any check, low enough that counting to it
// never overflows.
constexpr int64_t kMaxFrame = 1000000000;

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

// The carriage return is dropped only at the right end, which lets lines ending in "\r\n" parse
// like those ending in "\n".
std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The next white-space separated word of rest (empty at the end); rest moves past it.
std::string_view NextWord(std::string_view& rest) {
    rest = TrimLeft(rest);
    size_t end = 0;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Where the JSON value at the start of text ends: a string at its closing quote, an array or
// object at its matching bracket (brackets inside strings do not count), anything else at
// the next white space. npos when a string or bracket is never closed.
size_t JsonValueEnd(std::string_view text) {
    // An empty text gives 0 rather than npos, so NextJson reports the value as missing and not as
    // unclosed.
    if (text.empty()) return 0;
    const char first = text.front();
    if (first != '"' && first != '[' && first != '{') {
        size_t end = 0;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        return end;
    }
    int32_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so the quote in \" does not close the string.
                ++i;
            } else if (c == '"') {
                inString = false;
                if (depth == 0) return i + 1;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // Either closing bracket matches either opening one here, so `[1}` is cut out whole
            // and left for the JSON parser to reject. For `{"a":"]"} 5` the bracket inside the
            // string is passed over and the result is 9, just past the brace.
            if (--depth == 0) return i + 1;
        }
    }
    return std::string_view::npos;
}

// Owns a parsed JSON value.
struct JsonHolder {
    json_object* json = nullptr;
    // json_object_put accepts null, so a holder that never received a value needs no check. A
    // copied holder would release the same value twice, which is why holders are handed on by
    // pointer.
    ~JsonHolder() { json_object_put(json); }
};

// Reads the fields of one script line. The helpers return true on success and otherwise the false
// that comes from Fail, so calls can be chained with || and && and stop at the first error,
// keeping its message.
class LineParser {
public:
    LineParser(int32_t line, std::string* error) : line_(line), error_(error) {}

    // Returns false in every case, so a caller can report and leave in one statement.
    bool Fail(const std::string& message) {
        *error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }

    // The next JSON value of rest as text, checked to parse; false (with the error) when
    // rest holds none or it is not JSON.
    bool NextJson(std::string_view& rest, const char* what, std::string* text, JsonHolder* parsed = nullptr) {
        rest = TrimLeft(rest);
        const size_t end = JsonValueEnd(rest);
        if (rest.empty()) return Fail(std::string("missing ") + what);
        if (end == std::string_view::npos) return Fail(std::string(what) + " is not closed");
        *text = std::string(rest.substr(0, end));
        rest.remove_prefix(end);
        JsonHolder local;
        // A caller that needs the parsed tree passes its own holder and keeps the tree alive.
        // Otherwise the local one frees it on return, and only the checked text is kept.
        JsonHolder& holder = parsed != nullptr ? *parsed : local;
        if (!Json_ParseWhole(text->c_str(), text->size(), &holder.json))
            return Fail(std::string(what) + " is not JSON: " + *text);
        return true;
    }

    // A JSON array of numbers in [low, high] into out.
    template <typename T>
    bool NumberArray(std::string_view& rest, const char* what, double low, double high, bool whole,
                     std::vector<T>* out) {
        std::string text;
        JsonHolder parsed;
        if (!NextJson(rest, what, &text, &parsed)) return false;
        // Built before the checks because three of them share it. For pad hats it reads "pad hats
        // must be a JSON array of whole numbers from 0 to 15".
        const std::string bad = std::string(what) + " must be a JSON array of " + (whole ? "whole " : "") +
                                "numbers from " + Number(low) + " to " + Number(high);
        if (!json_object_is_type(parsed.json, json_type_array)) return Fail(bad);
        const size_t n = json_object_array_length(parsed.json);
        for (size_t i = 0; i < n; ++i) {
            json_object* element = json_object_array_get_idx(parsed.json, i);
            if (!json_object_is_type(element, json_type_int) &&
                !json_object_is_type(element, json_type_double))
                return Fail(bad);
            const double v = json_object_get_double(element);
            // The range test is negated as a whole so that NaN, for which both comparisons are
            // false, is rejected too. With whole set, 3.0 passes and 3.5 fails. Elements before a
            // bad one have already been added to out by then.
            if (!(v >= low && v <= high) || (whole && v != std::floor(v))) return Fail(bad);
            out->push_back(static_cast<T>(v));
        }
        return true;
    }

    // std::to_string writes six decimals, so 15 arrives as "15.000000" and loses its zeros, then
    // its point. The point stops the first loop, which keeps the zeros of a whole part such as
    // "10".
    static std::string Number(double v) {
        std::string s = std::to_string(v);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    // from_chars stops at the first character it cannot use, so the end test is what rejects
    // "12a". A value too large for 64 bits comes back through ec. It takes no leading plus sign,
    // and out is written only on success.
    bool Int(std::string_view word, const char* what, int64_t low, int64_t high, int64_t* out) {
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < low || v > high)
            return Fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not \"" + std::string(word) + "\"");
        *out = v;
        return true;
    }

    // from_chars also reads "inf" and "nan", so the isfinite test is needed to keep them out.
    // Exponents are accepted: "1e3" gives 1000.
    bool Real(std::string_view word, const char* what, double* out) {
        double v = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
            return Fail(std::string(what) + " must be a number, not \"" + std::string(word) + "\"");
        *out = v;
        return true;
    }

    // A name of [A-Za-z0-9_] (the game's asset, variable and function names).
    bool Name(std::string_view word, const char* what, std::string* out) {
        if (word.empty()) return Fail(std::string("missing ") + what);
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        for (char c : word)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                return Fail(std::string(what) + " \"" + std::string(word) + "\" is not a name");
        *out = std::string(word);
        return true;
    }

    bool End(std::string_view rest) {
        rest = Trim(rest);
        if (!rest.empty()) return Fail("unexpected \"" + std::string(rest) + "\" at the end of the action");
        return true;
    }

    // Sorts one dump word into its kind, trying the fixed words and prefixes before looking for a
    // dot. That order lets `tilemap:a.b` stay a layer named "a.b" instead of being split into an
    // object and a member.
    bool DumpItem(std::string_view word, ProbeDumpItem* item) {
        item->text = std::string(word);
        if (word == "room" || word == "clock") {
            item->kind = word == "room" ? ProbeDumpKind::Room : ProbeDumpKind::Clock;
            return true;
        }
        for (const auto& [prefix, kind] : {std::pair{std::string_view("count:"), ProbeDumpKind::Count},
                                           std::pair{std::string_view("tilemap:"), ProbeDumpKind::Tilemap}}) {
            if (word.substr(0, prefix.size()) != prefix) continue;
            item->kind = kind;
            const std::string_view rest = word.substr(prefix.size());
            if (kind == ProbeDumpKind::Count) return Name(rest, "object", &item->object);
            if (rest.empty()) return Fail("missing layer name in \"" + std::string(word) + "\"");
            item->name = std::string(rest);
            return true;
        }
        static constexpr std::string_view kRecord = "record:";
        if (word.substr(0, kRecord.size()) == kRecord) {
            item->kind = ProbeDumpKind::Record;
            const std::string_view path = word.substr(kRecord.size());
            // Splits at the first dot: `record:BASE.HP` gives the group BASE and the member HP. A
            // second dot would land in the member part, where Name rejects it.
            const size_t dot = path.find('.');
            if (dot == std::string_view::npos) return Fail("\"" + std::string(word) + "\" is not record:GROUP.STAT");
            return Name(path.substr(0, dot), "group", &item->object) &&
                   Name(path.substr(dot + 1), "member", &item->name);
        }
        // What is left is either `Object.member` or a bare global. A mistyped prefix such as
        // `cuont:Foo` has no dot, so it is tried as a global and fails in Name because of the
        // colon.
        const size_t dot = word.find('.');
        if (dot == std::string_view::npos) {
            item->kind = ProbeDumpKind::Global;
            return Name(word, "global", &item->name);
        }
        item->kind = ProbeDumpKind::Member;
        return Name(word.substr(0, dot), "object", &item->object) &&
               Name(word.substr(dot + 1), "member", &item->name);
    }

    // The action's arguments after its name.
    bool Arguments(ProbeAction* a, std::string_view rest) {
        int64_t n = 0;
        switch (a->kind) {
            case ProbeActionKind::Room: {
                const std::string_view word = NextWord(rest);
                if (word.empty()) return Fail("missing room");
                // The first character decides between index and name, so a word such as "2nd" is
                // read as an index and rejected. When an index is given, name stays empty.
                if (std::isdigit(static_cast<unsigned char>(word.front()))) {
                    if (!Int(word, "room index", 0, INT32_MAX, &n)) return false;
                    a->number = static_cast<int32_t>(n);
                } else if (!Name(word, "room", &a->name)) {
                    return false;
                }
                return End(rest);
            }
            case ProbeActionKind::Key: {
                if (!Int(NextWord(rest), "key code", 1, 255, &n)) return false;
                a->number = static_cast<int32_t>(n);
                const std::string_view state = NextWord(rest);
                if (state != "down" && state != "up")
                    return Fail("key state must be down or up, not \"" + std::string(state) + "\"");
                a->down = state == "down";
                return End(rest);
            }
            case ProbeActionKind::Pad:
                if (!Int(NextWord(rest), "pad slot", 0, 3, &n)) return false;
                a->number = static_cast<int32_t>(n);
                if (!NumberArray(rest, "pad axes", -1, 1, false, &a->axes)) return false;
                if (!NumberArray(rest, "pad buttons", 0, 1, false, &a->buttons)) return false;
                // Hats may be left out, in which case the vector stays empty. The Trim test keeps
                // NumberArray from reporting a missing value at the end of the line.
                if (!Trim(rest).empty() && !NumberArray(rest, "pad hats", 0, 15, true, &a->hats))
                    return false;
                return End(rest);
            case ProbeActionKind::Create: {
                if (!Name(NextWord(rest), "object", &a->name)) return false;
                double depth = 0;
                if (!Real(NextWord(rest), "x", &a->x) || !Real(NextWord(rest), "y", &a->y) ||
                    !Real(NextWord(rest), "depth", &depth))
                    return false;
                // Checked before the cast, since converting a double outside the int32 range is
                // undefined. Depth is read as a real, so "100.0" is accepted and "100.5" is not.
                if (depth != std::floor(depth) || std::fabs(depth) > INT32_MAX)
                    return Fail("depth must be a whole number");
                a->depth = static_cast<int32_t>(depth);
                if (!Trim(rest).empty()) {
                    std::string vars;
                    JsonHolder parsed;
                    if (!NextJson(rest, "vars", &vars, &parsed)) return false;
                    if (!json_object_is_type(parsed.json, json_type_object))
                        return Fail("vars must be a JSON object, not " + vars);
                    a->json.push_back(std::move(vars));
                }
                return End(rest);
            }
            case ProbeActionKind::Call:
                if (!Name(NextWord(rest), "trace name", &a->name)) return false;
                // Takes JSON values until the line is used up, so no End check is needed
                // afterwards. `call f 1 [2,3] "a b"` stores three arguments, as spaces inside a
                // string do not split it.
                while (!Trim(rest).empty()) {
                    std::string argument;
                    if (!NextJson(rest, "argument", &argument)) return false;
                    a->json.push_back(std::move(argument));
                }
                return true;
            case ProbeActionKind::Set: {
                if (!Name(NextWord(rest), "global", &a->name)) return false;
                std::string value;
                if (!NextJson(rest, "value", &value)) return false;
                a->json.push_back(std::move(value));
                return End(rest);
            }
            case ProbeActionKind::Dump:
                for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
                    ProbeDumpItem item;
                    if (!DumpItem(word, &item)) return false;
                    a->dumps.push_back(std::move(item));
                }
                if (a->dumps.empty()) return Fail("dump needs at least one item");
                return true;
            case ProbeActionKind::Shot: {
                const std::string_view file = NextWord(rest);
                if (file.empty()) return Fail("missing shot file");
                // Shots stay inside the run's folder.
                if (file.front() == '/' || file == ".." || file.substr(0, 3) == "../" ||
                    file.find("/../") != std::string_view::npos ||
                    (file.size() >= 3 && file.substr(file.size() - 3) == "/.."))
                    return Fail("shot file \"" + std::string(file) + "\" leaves the run's folder");
                a->name = std::string(file);
                return End(rest);
            }
            case ProbeActionKind::Type:
                // Keeps the remainder as one piece, with its inner spaces. Spaces at the end of
                // the line are already gone, because ProbeScript_Parse trims the line first.
                rest = TrimLeft(rest);
                if (rest.empty()) return Fail("missing text to type");
                a->name = std::string(rest);
                return true;
            case ProbeActionKind::End:
                if (!Int(NextWord(rest), "exit code", 0, 255, &n)) return false;
                a->number = static_cast<int32_t>(n);
                return End(rest);
        }
        // Each case above returns, so only a kind that has no case gets here.
        return Fail("unknown action");
    }

    int32_t line_;
    std::string* error_;
};

// Read in both directions: ProbeScript_Parse goes from word to kind and ProbeAction_Name from kind
// to word. A new kind needs an entry here as well as a case in Arguments.
constexpr std::pair<std::string_view, ProbeActionKind> kActions[] = {
    {"room", ProbeActionKind::Room},     {"key", ProbeActionKind::Key},   {"pad", ProbeActionKind::Pad},
    {"create", ProbeActionKind::Create}, {"call", ProbeActionKind::Call}, {"set", ProbeActionKind::Set},
    {"dump", ProbeActionKind::Dump},     {"shot", ProbeActionKind::Shot}, {"type", ProbeActionKind::Type},
    {"end", ProbeActionKind::End},
};

}  // namespace

// Returning data() as a C string works because the names in kActions are whole string literals,
// which end in a null character.
const char* ProbeAction_Name(ProbeActionKind kind) {
    for (const auto& [name, k] : kActions)
        if (k == kind) return name.data();
    return "?";
}

// Earlier contents of script are dropped first. On failure it still holds the actions read before
// the bad line, so callers must go by the return value.
bool ProbeScript_Parse(const std::string& text, ProbeScript* script, std::string* error) {
    script->actions.clear();
    std::string_view rest = text;
    int32_t lineNumber = 0;
    // Starts at the lowest frame that Int lets through, so the first action cannot count as going
    // backwards.
    int64_t lastFrame = 1;
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        // Steps over the newline as well; a last line without one uses up the remainder, which
        // ends the loop.
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        ++lineNumber;
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        LineParser parser(lineNumber, error);
        // Tested before the line is parsed, so even a malformed line after `end` gets this
        // message. Blank lines and comments may still follow it.
        if (!script->actions.empty() && script->actions.back().kind == ProbeActionKind::End)
            return parser.Fail("no action may follow end");
        ProbeAction action;
        action.line = lineNumber;
        if (!parser.Int(NextWord(line), "frame", 1, kMaxFrame, &action.frame)) return false;
        if (action.frame < lastFrame)
            return parser.Fail("frame " + std::to_string(action.frame) + " comes after frame " +
                               std::to_string(lastFrame));
        lastFrame = action.frame;
        const std::string_view name = NextWord(line);
        bool known = false;
        for (const auto& [word, kind] : kActions) {
            if (word != name) continue;
            action.kind = kind;
            known = true;
        }
        if (!known) return parser.Fail("unknown action \"" + std::string(name) + "\"");
        if (!parser.Arguments(&action, line)) return false;
        script->actions.push_back(std::move(action));
    }
    if (script->actions.empty() || script->actions.back().kind != ProbeActionKind::End) {
        *error = "the script must finish with an end action";
        return false;
    }
    return true;
}
