// mkcontent: packs the game's content source into the content file the game unpacks.
//   mkcontent SOURCE_DIR -o OUT_DIR [--name FILE]
//       reads SOURCE_DIR (game/world/content) and writes OUT_DIR/data_external (or
//       OUT_DIR/FILE, a plain file name)
// Exit codes: 0 success, 1 faulty content or failed write (message on standard error),
// 2 wrong usage.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "contentpack/content_pack.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage(const std::string& why) {
    std::cerr << "mkcontent: " << why << "\nusage: mkcontent SOURCE_DIR -o OUT_DIR [--name FILE]\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> source, out, name;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--name") {
            if (i + 1 >= args.size()) return Usage(a + " needs a value");
            (a == "-o" ? out : name) = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (source) {
            return Usage("one source folder only");
        } else {
            source = a;
        }
    }
    if (!source || !out) return Usage("a source folder and -o OUT_DIR are needed");

    const std::string fileName = name.value_or(contentpack::kContentFileName);
    std::string packed, error;
    // The name is checked first: a refused name needs no packing.
    if (!contentpack::ContentPack_CheckName(fileName, &error) ||
        !contentpack::ContentPack_Build(*source, &packed, &error) ||
        !contentpack::ContentPack_Write(*out, fileName, packed, &error)) {
        std::cerr << "mkcontent: " << error << "\n";
        return kExitFailure;
    }
    return 0;
}
