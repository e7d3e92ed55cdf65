/*
 * Turns the EXTN bytes into an owned tree of packages, files, functions and options.
 * Extension_ReadChunk walks the package offsets and calls ReadPackage, which reads each file
 * through ReadFile and ReadFunction, then the options through ReadOptions. One ImageReader serves
 * the whole walk and holds both the context of the record being read and the error text, so the
 * context is set before a record is read, and the first failure is passed straight up as false.
 * The finished tree becomes the package array only when the whole walk succeeded.
 */
#include "extension/extension_chunk.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "extension/extension_package.h"
#include "support/random.h"

// A copy of a text of the image; absent texts become empty.
static std::string CopyText(const char* text) {
    // Building a std::string from a null pointer is undefined, hence the test.
    return text != nullptr ? std::string(text) : std::string();
}

// A 32-bit word of the file as a signed field.
static int32_t Signed(uint32_t word) {
    return static_cast<int32_t>(word);
}

// Reads one function record.
static bool ReadFunction(ImageReader& reader, uint32_t offset, CExtensionFunction* function) {
    const char* name = nullptr;
    const char* external = nullptr;
    uint32_t id = 0, kind = 0, resultType = 0, argumentCount = 0;
    if (!reader.RecordText(offset, 0, &name, "function name") ||
        !reader.RecordWord(offset, 1, &id, "function id") ||
        !reader.RecordWord(offset, 2, &kind, "function kind") ||
        !reader.RecordWord(offset, 3, &resultType, "result type") ||
        !reader.RecordText(offset, 4, &external, "external name") ||
        !reader.RecordWord(offset, 5, &argumentCount, "argument count")) {
        return false;
    }
    // Compared as signed, so the word 0xFFFFFFFF reads as -1 and is refused. The upper bound
    // matters because Extension_Load sizes its tables by the highest id.
    if (Signed(id) < 0 || Signed(id) > EXTENSION_MAX_FUNCTION_ID) {
        return reader.Fail("is " + std::to_string(Signed(id)) + ", outside 0 to " +
                               std::to_string(EXTENSION_MAX_FUNCTION_ID),
                           "function id");
    }
    function->name = CopyText(name);
    function->externalName = CopyText(external);
    function->id = Signed(id);
    function->kind = Signed(kind);
    function->resultType = Signed(resultType);
    // A count past the int range stays a count no definition accepts.
    function->argumentCount = static_cast<int32_t>(std::min<uint32_t>(argumentCount, INT32_MAX));
    // Only the first 16 types have a place in argumentTypes. With a count of 20, argumentCount
    // stays 20, 16 type words are read and the other four are skipped.
    const uint32_t kept = std::min<uint32_t>(argumentCount, EXTENSION_MAX_ARGUMENTS);
    for (uint32_t i = 0; i < kept; ++i) {
        uint32_t type = 0;
        // The types follow the six fixed words, so argument 0 is word 6.
        if (!reader.RecordWord(offset, 6 + i, &type, "argument type")) return false;
        function->argumentTypes[i] = Signed(type);
    }
    return true;
}

// Reads one file record with its functions.
static bool ReadFile(ImageReader& reader, uint32_t offset, const std::string& context, CExtensionFile* file) {
    const char* fileName = nullptr;
    const char* finalName = nullptr;
    const char* initName = nullptr;
    uint32_t kind = 0, count = 0;
    reader.SetContext(context);
    // Unlike a package, a file may not be absent: offset 0 fails the whole chunk.
    if (offset == 0) return reader.Fail("is absent", "file record");
    // The function count is word 4 of the record, 16 bytes in, so the function offsets begin at
    // word 5.
    if (!reader.RecordText(offset, 0, &fileName, "file name") ||
        !reader.RecordText(offset, 1, &finalName, "finalisation function name") ||
        !reader.RecordText(offset, 2, &initName, "initialisation function name") ||
        !reader.RecordWord(offset, 3, &kind, "file kind") ||
        !reader.List(offset + 16, UINT32_MAX, &count, "function list")) {
        return false;
    }
    file->fileName = CopyText(fileName);
    file->finalFunction = CopyText(finalName);
    file->initFunction = CopyText(initName);
    file->kind = Signed(kind);
    file->functions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t functionOffset = 0;
        // Set anew on every pass, so that an error names the function it arose in.
        reader.SetContext(context + ", function " + std::to_string(i));
        if (!reader.RecordWord(offset, 5 + i, &functionOffset, "function offset")) return false;
        if (functionOffset == 0) return reader.Fail("is absent", "function record");
        auto function = std::make_unique<CExtensionFunction>();
        if (!ReadFunction(reader, functionOffset, function.get())) return false;
        file->functions.push_back(std::move(function));
    }
    return true;
}

// Reads the option list at offset.
static bool ReadOptions(ImageReader& reader, uint32_t offset, const std::string& context,
                        CExtensionPackage* package) {
    uint32_t count = 0;
    reader.SetContext(context);
    if (!reader.List(offset, UINT32_MAX, &count, "option list")) return false;
    package->options.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t optionOffset = 0, kind = 0;
        const char* name = nullptr;
        const char* value = nullptr;
        reader.SetContext(context + ", option " + std::to_string(i));
        // Widened to 64 bits so that a large offset or index cannot wrap round to a low address.
        // Option 2 of a list at 1000 has its offset word at 1000 + 4 + 8 = 1012.
        if (!reader.Word(uint64_t{offset} + 4 + uint64_t{i} * 4, &optionOffset, "option offset"))
            return false;
        if (optionOffset == 0) return reader.Fail("is absent", "option record");
        if (!reader.RecordText(optionOffset, 0, &name, "option name") ||
            !reader.RecordText(optionOffset, 1, &value, "option value") ||
            !reader.RecordWord(optionOffset, 2, &kind, "option kind")) {
            return false;
        }
        CExtensionOption& option = package->options[i];
        option.name = CopyText(name);
        option.value = CopyText(value);
        option.kind = Signed(kind);
    }
    return true;
}

// Reads one package record with its files and options.
static bool ReadPackage(ImageReader& reader, uint32_t offset, const std::string& context,
                        CExtensionPackage* package) {
    const char* idText = nullptr;
    const char* name = nullptr;
    const char* third = nullptr;
    uint32_t fileList = 0, optionList = 0, fileCount = 0;
    reader.SetContext(context);
    // The order counts: fileList must be filled before List reads the count it points to.
    if (!reader.RecordText(offset, 0, &idText, "id text") || !reader.RecordText(offset, 1, &name, "name") ||
        !reader.RecordText(offset, 2, &third, "third text") ||
        !reader.RecordWord(offset, 3, &fileList, "file list offset") ||
        !reader.RecordWord(offset, 4, &optionList, "option list offset") ||
        !reader.List(fileList, UINT32_MAX, &fileCount, "file list")) {
        return false;
    }
    // Every package is first given a temporary id text, as the runner always has.
    package->idText = "temp" + std::to_string(Random_Int(999));
    // An absent id text keeps the temporary one, while one that is present but empty replaces it.
    if (idText != nullptr) package->idText = idText;
    package->name = CopyText(name);
    package->thirdText = CopyText(third);
    package->files.reserve(fileCount);
    for (uint32_t i = 0; i < fileCount; ++i) {
        uint32_t fileOffset = 0;
        const std::string fileContext = context + ", file " + std::to_string(i);
        reader.SetContext(fileContext);
        if (!reader.Word(uint64_t{fileList} + 4 + uint64_t{i} * 4, &fileOffset, "file offset")) return false;
        auto file = std::make_unique<CExtensionFile>();
        if (!ReadFile(reader, fileOffset, fileContext, file.get())) return false;
        package->files.push_back(std::move(file));
    }
    return ReadOptions(reader, optionList, context, package);
}

bool Extension_ReadChunk(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    // Cleared before anything is read, so a failure leaves no packages from an earlier load.
    Extension_ClearPackages();
    ImageReader reader(image, payloadOffset, payloadSize, "EXTN");
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    uint32_t count = 0;
    bool ok = reader.PayloadWord(0, &count, "package count") && reader.TakeEntries(count, "package count");
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = 0;
        const std::string context = "package " + std::to_string(i);
        reader.SetContext(context);
        // Word 0 holds the count, so package i has its offset in word i + 1.
        ok = reader.PayloadWord(uint64_t{i} + 1, &offset, "package offset");
        if (!ok) break;
        // The empty slot keeps later packages at their index in the file; Extension_GetPackage
        // then gives null for it.
        if (offset == 0) {
            packages.push_back(nullptr);
            continue;
        }
        auto package = std::make_unique<CExtensionPackage>();
        ok = ReadPackage(reader, offset, context, package.get());
        // Pushed even when the read failed; the local vector frees it on return.
        packages.push_back(std::move(package));
    }
    if (!ok) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    Extension_SetPackages(std::move(packages));
    return true;
}
