// JSON for the content packer: reading one source file strictly (valid UTF-8, nothing after
// the value) and the fault that every check of the packer throws.
#pragma once

#include <json-c/json.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace contentpack {

// The first fault found in the content; its message names the file and the record.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns a parsed JSON tree.
struct JsonDeleter {
    void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

// Parses the file at path; name is how messages call it ("items.json"). Throws ContentError
// "<name>: line L: why" for a file that is missing, too large or not one JSON value.
JsonPtr Json_ReadFile(const std::filesystem::path& path, const std::string& name);

// The compact text of a value, as the packed payload holds it (no escaped slashes).
std::string Json_Compact(json_object* value);

}  // namespace contentpack
