/*
 * Inspects a library file that would not load and puts the first fault it finds into one sentence.
 * The checks run from the file system inward: existence, kind, size, signature, then the machine
 * number in the header. Each relies on the ones before it, so their order matters. Nothing is
 * loaded or kept between calls; ReportLoadFailure appends the sentence to its log line.
 */
#include "extension/dll_diagnose.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/library.h"

// Bytes of the smallest ELF header (the 64-bit one); no shared object is smaller.
constexpr uintmax_t kElfHeaderBytes = 64;

// The note for a file that is not ELF but looks like a binary of another system.
static std::string ForeignBinaryNote(const unsigned char* head) {
    // The bytes are joined lowest first whatever the host's byte order, so a file starting CF FA
    // ED FE gives 0xFEEDFACF.
    const uint32_t word = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                          static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    if (head[0] == 'M' && head[1] == 'Z') return " Looks like a Windows binary (DLL).";
    if (word == 0xFEEDFACEu || word == 0xFEEDFACFu || word == 0xBEBAFECAu)
        return " Looks like a Mac binary (DyLib).";
    return "";
}

std::string DLL_DiagnoseLoadFailure(const char* path) {
    std::error_code error;
    const std::filesystem::path file(path != nullptr ? path : "");
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status)) return "File doesn't exist.";
    if (std::filesystem::is_directory(status)) return "Path points to a directory, not a file.";
    // Opening a directory for reading can succeed on Linux, which is why directories are ruled out
    // before this.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return "Couldn't open the file for inspection.";
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "Couldn't open the file for inspection.";
    if (size == 0) return "The file is empty.";
    // A file of exactly 64 bytes is refused too, so the read below asks for less than the size
    // just measured.
    if (size <= kElfHeaderBytes) return "The file is too small to be a valid DLL.";

    unsigned char head[kElfHeaderBytes] = {};
    if (!stream.read(reinterpret_cast<char*>(head), sizeof head))
        return "Couldn't read the ELF header from the file.";
    if (head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F') {
        char text[128];
        std::snprintf(text, sizeof text,
                      "The file is not a valid library (expected an ELF signature, got 0x%02x%02x%02x%02x).",
                      head[0], head[1], head[2], head[3]);
        return text + ForeignBinaryNote(head);
    }
    // e_machine at offset 18, in the byte order the header names (5: 1 little, 2 big).
    const uint32_t machine =
        head[5] == 2 ? (uint32_t{head[18]} << 8 | head[19]) : (uint32_t{head[19]} << 8 | head[18]);
    const uint32_t own = Host_LibraryOwnMachine();
    // Empty means the header shows no fault; the cause may lie elsewhere, such as a missing
    // dependency.
    if (machine == own) return "";
    char text[256];
    std::snprintf(text, sizeof text, "Machine type mismatch - DLL is type %u (%s), game is type %u (%s).",
                  machine, DLL_MachineTypeName(machine), own, DLL_MachineTypeName(own));
    return text;
}

// Returns string literals, which the caller must not free, and never null, since the results go
// straight to %s.
const char* DLL_MachineTypeName(uint32_t machine) {
    switch (machine) {
        case 2:
            return "SPARC";
        case 3:
            return "x86/I386";
        case 8:
            return "MIPS";
        case 20:
            return "POWERPC";
        case 21:
            return "POWERPC64";
        case 22:
            return "S390";
        case 40:
            return "ARM";
        case 50:
            return "IA64";
        case 62:
            return "x64/AMD64";
        case 183:
            return "ARM64";
        case 243:
            return "RISCV";
        default:
            return "Unknown";
    }
}
