// Reading JSON values for the project layer: a value together with the path that names it in
// messages ("rooms[0].layers[1].name"), and readers that check kinds and ranges. Every fault
// throws ProjectError with the path; the project reader turns it into its error result.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace datafile {

// The first fault found while reading; carries the full message (JSON path included).
class ProjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One JSON value and the path that names it in messages. The tree outlives its nodes.
struct Node {
    json_object* value;
    std::string path;

    // Throws ProjectError "<path>: what".
    [[noreturn]] void Fail(const std::string& what) const;
    bool IsObject() const { return json_object_is_type(value, json_type_object); }
    bool IsArray() const { return json_object_is_type(value, json_type_array); }
    bool IsString() const { return json_object_is_type(value, json_type_string); }
    bool IsInt() const { return json_object_is_type(value, json_type_int); }

    // The member key, or nothing when it is absent or null.
    std::optional<Node> Get(const char* key) const;
    // The member key, which must be there.
    Node Require(const char* key) const;
    // Refuses the node unless it is an object whose keys are all in allowed.
    void ExpectObject(std::initializer_list<std::string_view> allowed) const;
    // The member names of an object node, in file order.
    std::vector<std::string> Keys() const;
    // The elements of an array node.
    std::vector<Node> Elements() const;
    // A string without NUL characters (data-file texts end at their first NUL).
    std::string Text() const;
    bool Bool() const;
    // A whole number in [low, high]; "0x..." text is read as hexadecimal.
    int64_t Integer(int64_t low, int64_t high) const;
    int32_t Int32() const;
    uint32_t UInt32() const;
    // A finite number that fits a 32-bit float.
    float Float() const;
};

// Readers of optional members: *out changes only when the member is present.
void ReadBool(const Node& n, const char* key, bool* out);
void ReadInt(const Node& n, const char* key, int32_t* out);
void ReadUInt(const Node& n, const char* key, uint32_t* out);
void ReadFloat(const Node& n, const char* key, float* out);
void ReadText(const Node& n, const char* key, std::optional<std::string>* out);

// The "name" member of an asset: an identifier (it becomes a C++ name in generated headers).
std::string AssetName(const Node& n);

// One named bit of a flag word.
struct FlagName {
    std::string_view name;
    uint32_t mask;
};
// A flag word: a number as it stands, or {name: bool} switching named bits of base.
uint32_t ReadFlags(const Node& n, uint32_t base, std::initializer_list<FlagName> names);

// Owns a parsed JSON tree.
struct JsonDeleter {
    void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

// Parses text as one strict JSON value; a syntax error throws with the line it is on.
JsonPtr ParseJsonText(std::string_view text, const std::string& sourceName);

}  // namespace datafile
