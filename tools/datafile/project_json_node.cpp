/*
 * Wraps json-c values in checked readers that throw ProjectError with the value's path.
 * ParseJsonText yields the owning tree; Get, Require and Elements then step down it, extending the
 * path, and the typed readers convert a value once its kind and range are checked. Nodes only
 * borrow their json_object, so the JsonPtr must stay alive while they are used.
 */
#include "datafile/project_json_node.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "datafile/project_functions.h"

namespace datafile {

// Project files are small; this bounds what the tokenizer's int length can take.
static constexpr size_t kMaxJsonText = 64u << 20;

void Node::Fail(const std::string& what) const {
    throw ProjectError((path.empty() ? std::string("top level") : path) + ": " + what);
}

// json-c reports a JSON null as a found member with a null pointer, hence the second test. A value
// that isn't an object has no members, so Require on it reports the key as required. At the top
// level the path is the key alone, without a leading dot.
std::optional<Node> Node::Get(const char* key) const {
    json_object* member = nullptr;
    if (!json_object_object_get_ex(value, key, &member) || member == nullptr) return std::nullopt;
    return Node{member, path.empty() ? key : path + "." + key};
}

Node Node::Require(const char* key) const {
    std::optional<Node> member = Get(key);
    if (!member) Fail(std::string("\"") + key + "\" is required");
    return *member;
}

// Returns copies, so a caller may replace members of the object while going through the names.
std::vector<std::string> Node::Keys() const {
    if (!IsObject()) Fail("expected an object");
    std::vector<std::string> keys;
    json_object_object_foreach(value, key, member) {
        (void)member;
        keys.emplace_back(key);
    }
    return keys;
}

void Node::ExpectObject(std::initializer_list<std::string_view> allowed) const {
    for (const std::string& key : Keys())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            Fail("unknown key \"" + key + "\"");
}

// A null element is kept as a node with a null value, which the typed readers then refuse by its
// index.
std::vector<Node> Node::Elements() const {
    if (!IsArray()) Fail("expected an array");
    std::vector<Node> out;
    const size_t count = json_object_array_length(value);
    for (size_t i = 0; i < count; ++i)
        out.push_back(Node{json_object_array_get_idx(value, i), path + "[" + std::to_string(i) + "]"});
    return out;
}

std::string Node::Text() const {
    if (!IsString()) Fail("expected a string");
    std::string text(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value)));
    if (text.find('\0') != std::string::npos) Fail("text contains a NUL character");
    return text;
}

bool Node::Bool() const {
    if (!json_object_is_type(value, json_type_boolean)) Fail("expected true or false");
    return json_object_get_boolean(value) != 0;
}

// The value of "0x..." text, or nothing when text is not hexadecimal of that form.
static std::optional<int64_t> HexValue(const std::string& text) {
    // At most 18 characters: the prefix and 16 digits, which fill 64 bits. A bare "0x" is refused.
    if (text.size() <= 2 || text.size() > 18 || text.rfind("0x", 0) != 0) return std::nullopt;
    uint64_t parsed = 0;
    // from_chars takes no "0x" prefix itself, so parsing starts after it. It must also stop
    // exactly at the end, which refuses "0x1G".
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), parsed, 16);
    if (ec != std::errc() || end != text.data() + text.size() ||
        parsed > uint64_t(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(parsed);
}

// Both forms meet the same range check at the end: "0xFFFFFFFF" passes UInt32 as 4294967295 but
// fails Int32, whose upper limit is 2147483647.
int64_t Node::Integer(int64_t low, int64_t high) const {
    int64_t n = 0;
    if (IsInt()) {
        n = json_object_get_int64(value);
        // json_object_get_int64 clamps larger values to the int64_t maximum, so
        // 9223372036854775808 would pass as one less; the unsigned reading tells the two apart.
        if (n == std::numeric_limits<int64_t>::max() && json_object_get_uint64(value) > uint64_t(n))
            Fail("number out of range");
    } else if (IsString() && Text().rfind("0x", 0) == 0) {
        const std::optional<int64_t> hex = HexValue(Text());
        if (!hex) Fail("bad hexadecimal number \"" + Text() + "\"");
        n = *hex;
    } else {
        Fail("expected a whole number");
    }
    if (n < low || n > high)
        Fail("number " + std::to_string(n) + " outside " + std::to_string(low) + ".." + std::to_string(high));
    return n;
}

// Integer has already enforced the limits, so the narrowing cast loses nothing.
int32_t Node::Int32() const {
    return static_cast<int32_t>(
        Integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint32_t Node::UInt32() const {
    return static_cast<uint32_t>(Integer(0, std::numeric_limits<uint32_t>::max()));
}

float Node::Float() const {
    if (!IsInt() && !json_object_is_type(value, json_type_double)) Fail("expected a number");
    const double d = json_object_get_double(value);
    // Checked as a double, before the cast: 1e39 is finite here but too large for a float.
    // Precision may still be lost, as 16777217 becomes 16777216.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail("number out of range");
    return static_cast<float>(d);
}

// A member that is null leaves *out alone, as an absent one does; a member of the wrong kind
// throws.
void ReadBool(const Node& n, const char* key, bool* out) {
    if (auto m = n.Get(key)) *out = m->Bool();
}
void ReadInt(const Node& n, const char* key, int32_t* out) {
    if (auto m = n.Get(key)) *out = m->Int32();
}
void ReadUInt(const Node& n, const char* key, uint32_t* out) {
    if (auto m = n.Get(key)) *out = m->UInt32();
}
void ReadFloat(const Node& n, const char* key, float* out) {
    if (auto m = n.Get(key)) *out = m->Float();
}
// Empty text still sets *out, so it stays distinct from an absent member.
void ReadText(const Node& n, const char* key, std::optional<std::string>* out) {
    if (auto m = n.Get(key)) *out = m->Text();
}

std::string AssetName(const Node& n) {
    Node name = n.Require("name");
    std::string text = name.Text();
    // Fails on the name's own node, so the message path ends in ".name".
    if (!FunctionList_IsIdentifier(text)) name.Fail("\"" + text + "\" is not an identifier");
    return text;
}

uint32_t ReadFlags(const Node& n, uint32_t base, std::initializer_list<FlagName> names) {
    // A plain number replaces base entirely. The object form changes only the bits it names: with
    // base 5, switching off a flag of mask 4 gives 1.
    if (!n.IsObject()) return n.UInt32();
    for (const std::string& key : n.Keys()) {
        auto found =
            std::find_if(names.begin(), names.end(), [&](const FlagName& f) { return f.name == key; });
        if (found == names.end()) n.Fail("unknown flag \"" + key + "\"");
        base = n.Get(key.c_str())->Bool() ? (base | found->mask) : (base & ~found->mask);
    }
    return base;
}

JsonPtr ParseJsonText(std::string_view text, const std::string& sourceName) {
    // This limit also keeps the cast of the size to int below from overflowing.
    if (text.size() > kMaxJsonText) throw ProjectError(sourceName + ": the file is too large for a project");
    std::unique_ptr<json_tokener, decltype(&json_tokener_free)> tok(json_tokener_new(), json_tokener_free);
    if (!tok) throw ProjectError(sourceName + ": out of memory");
    // Strict: no trailing commas or other leniencies, so a file that loads here is plain JSON.
    json_tokener_set_flags(tok.get(), JSON_TOKENER_STRICT);
    JsonPtr root(json_tokener_parse_ex(tok.get(), text.data(), static_cast<int>(text.size())));
    json_tokener_error err = json_tokener_get_error(tok.get());
    size_t used = json_tokener_get_parse_end(tok.get());
    // The parser can stop after the first complete value, so whatever follows is examined here:
    // white space may remain, but "{} x" is an error.
    if (root && err == json_tokener_success &&
        text.substr(used).find_first_not_of(" \t\r\n") != std::string_view::npos)
        err = json_tokener_error_parse_unexpected;
    if (!root || err != json_tokener_success) {
        // The text ended inside a value, so the error is placed on the last line.
        if (err == json_tokener_continue) used = text.size();
        const auto upTo = text.begin() + static_cast<std::ptrdiff_t>(std::min(used, text.size()));
        const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), upTo, '\n'));
        const char* what =
            err == json_tokener_continue ? "unexpected end of text" : json_tokener_error_desc(err);
        throw ProjectError(sourceName + ":" + std::to_string(line) + ": bad JSON: " + what);
    }
    return root;
}

}  // namespace datafile
