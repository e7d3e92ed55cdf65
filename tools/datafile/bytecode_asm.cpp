// The bytecode assembler and disassembler. Written from the instruction format alone (not
// from the runner's headers), so the two cannot share a mistake.
#include "datafile/bytecode_asm.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

namespace datafile {
namespace {

// Ties a mnemonic to its opcode byte. Encoding searches by name and decoding by opcode, so both
// must stay unique in the table.
struct OpInfo {
    const char* name;
    uint8_t opcode;
    int types;  // type suffixes the mnemonic takes: 0, 1 or 2
};

// Bit 0x40 of an opcode is the word's operand bit 0x40000000, which tells the disassembler to look
// for an operand. Setting it turns 0x80 into 0xC0 and 0x05 into 0x45, so a pushv or popv written
// with an operand comes out as push or pop.
const OpInfo kOps[] = {
    {"push", 0xC0, 1},     {"pushv", 0x80, 1},   {"pushloc", 0xC1, 0}, {"pushglb", 0xC2, 0},
    {"pushbltn", 0xC3, 0}, {"pushi", 0x84, 0},   {"pop", 0x45, 2},     {"popv", 0x05, 2},
    {"dup", 0x86, 1},      {"conv", 0x07, 2},    {"mul", 0x08, 2},     {"div", 0x09, 2},
    {"rem", 0x0A, 2},      {"mod", 0x0B, 2},     {"add", 0x0C, 2},     {"sub", 0x0D, 2},
    {"and", 0x0E, 2},      {"or", 0x0F, 2},      {"xor", 0x10, 2},     {"neg", 0x11, 1},
    {"not", 0x12, 1},      {"shl", 0x13, 2},     {"shr", 0x14, 2},     {"set", 0x15, 2},
    {"b", 0xB6, 0},        {"bt", 0xB7, 0},      {"bf", 0xB8, 0},      {"call", 0xD9, 1},
    {"callv", 0x99, 1},    {"pushenv", 0xBA, 0}, {"popenv", 0xBB, 0},  {"ret", 0x9C, 1},
    {"exit", 0x9D, 1},     {"popz", 0x9E, 1},
};

// The position is the negated immediate: "pushaf" at index 2 stands for -2. Reordering the names
// would change the encoding.
const char* const kBreakNames[] = {"break",    "chkindex",    "pushaf",     "popaf",
                                   "pushac",   "setowner",    "isstaticok", "setstatic",
                                   "savearef", "restorearef", "isundefined"};

// The index is the four-bit type code. Codes without a letter are spelled as their number, so the
// disassembler can print all sixteen and TypeOf can read them back.
const char* const kTypeSuffix[16] = {"d", "f", "i",  "l",  "b",  "v",  "s",  "ds",
                                     "~", "u", "10", "11", "12", "13", "14", "e"};

// Used in both directions. A scope without a name here, such as -11, is written and read as a
// plain number.
const std::pair<const char*, int32_t> kScopes[] = {
    {"self", -1},     {"other", -2},  {"all", -3},       {"noone", -4},    {"global", -5},
    {"builtin", -6},  {"local", -7},  {"localself", -8}, {"stacktop", -9}, {"container", -10},
    {"argslot", -13}, {"unset", -14}, {"arg", -15},      {"static", -16},
};

// The index is the comparison kind held in bits 8 to 11 of a "set" word. Kinds with an empty name
// are written as numbers.
const char* const kCompareNames[] = {"", "lt", "le", "eq", "ne", "ge", "gt",  "",
                                     "", "",   "",   "",   "",   "",   "seq", "sne"};

int TypeOf(const std::string& suffix) {
    for (int t = 0; t < 16; ++t)
        if (suffix == kTypeSuffix[t]) return t;
    return -1;
}

// Bytes that follow the instruction word: 8 for "d" and "l", 4 for the other types up to 7, none
// above, where "e" keeps its value in the word itself. The disassembler steps by this size, so it
// must agree with what the assembler emits.
uint32_t OperandSize(uint32_t type) {
    if (type == 0 || type == 3) return 8;
    return type <= 7 ? 4 : 0;
}

// Low byte first: 0x0C520000 is appended as 00 00 52 0C. The memcpy reads and patches elsewhere
// match this on a little-endian machine.
void PutWord(std::vector<uint8_t>* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Base 0 accepts "16", "0x10" and "-1", but also reads "010" as octal 8.
bool ParseInt(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 0);
    // The whole text must be used up, so a name such as "loop" fails here and a branch can then
    // treat it as a label.
    return end != nullptr && *end == '\0';
}

// One instruction being assembled; branches are resolved after every label is known.
struct Pending {
    size_t at = 0;  // byte offset of the word (of the operand for an address)
    std::string label;
    // Kept for the message, since an unknown label is noticed only after the whole text has been
    // read.
    int line = 0;
    bool address = false;  // the operand gets the label's byte offset
};

// Works in two passes: the lines are encoded with gaps where labels are used, then the gaps are
// filled. Labels, pending branches and the line counter are not reset, so one object serves one
// run.
class Assembler {
public:
    bool Run(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
        out_ = out;
        // Label offsets are taken from the output's size, so it has to start empty. After a
        // failure it holds the words encoded so far.
        out_->clear();
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // Blank lines and comment lines count too, so the number matches the source text.
            ++lineNumber_;
            if (!Line(line)) {
                *error = "line " + std::to_string(lineNumber_) + ": " + error_;
                return false;
            }
        }
        // Waiting until the end lets a branch name a label defined further down.
        for (const Pending& p : branches_) {
            auto it = labels_.find(p.label);
            if (it == labels_.end()) {
                *error = "line " + std::to_string(p.line) + ": unknown label " + p.label;
                return false;
            }
            if (p.address) {
                // An address is measured in bytes from the start of the code, unlike a branch, and
                // replaces the whole operand word.
                const uint32_t offset = static_cast<uint32_t>(it->second);
                std::memcpy(out_->data() + p.at, &offset, 4);
                continue;
            }
            // The distance is counted in words from the branch's own word: a branch at byte 20 to
            // a label at byte 8 gives (8 - 20) / 4 = -3. The division is exact because output
            // grows by whole words only.
            const int64_t words = (static_cast<int64_t>(it->second) - static_cast<int64_t>(p.at)) / 4;
            PatchBranch(p.at, words);
        }
        return true;
    }

private:
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    void PatchBranch(size_t at, int64_t words) {
        uint32_t word = 0;
        std::memcpy(&word, out_->data() + at, 4);
        // Only the low 23 bits are replaced, so the opcode stays: -3 is stored as 0x7FFFFD.
        word = (word & 0xFF800000u) | (static_cast<uint32_t>(words) & 0x7FFFFFu);
        std::memcpy(out_->data() + at, &word, 4);
    }

    bool Line(std::string line) {
        // The comment is cut before the line is split, so "#" cannot be part of an operand or
        // label.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;) tokens.push_back(token);
        // Only the first token can be a label, and an instruction may follow it on the same line.
        // A lone ":" is too short and is refused later as an unknown instruction.
        if (!tokens.empty() && tokens[0].size() > 1 && tokens[0].back() == ':') {
            const std::string label = tokens[0].substr(0, tokens[0].size() - 1);
            if (labels_.count(label) != 0) return Fail("label " + label + " defined twice");
            // The label names the offset of the next word to be emitted, so several labels may
            // share one offset and a label on the last line points just past the code.
            labels_[label] = out_->size();
            tokens.erase(tokens.begin());
        }
        if (tokens.empty()) return true;
        return Instruction(tokens);
    }

    bool Instruction(const std::vector<std::string>& tokens) {
        const std::string& mnemonic = tokens[0];
        // Handled before the split at dots, which would leave an empty mnemonic. It emits the word
        // as given, the form the disassembler uses for words it cannot name.
        if (mnemonic == ".word") {
            int64_t value = 0;
            if (tokens.size() != 2 || !ParseInt(tokens[1], &value)) return Fail(".word needs one number");
            PutWord(out_, static_cast<uint32_t>(value));
            return true;
        }
        for (int i = 0; i < 11; ++i) {
            if (mnemonic != kBreakNames[i]) continue;
            // The named forms get their immediate from their position, so "chkindex" becomes
            // 0xFFFFFFFF; only "break" itself reads a number from the text.
            int64_t immediate = -i;
            if (i == 0 && (tokens.size() != 2 || !ParseInt(tokens[1], &immediate)))
                return Fail("break needs a number");
            PutWord(out_, 0xFFFF0000u | (static_cast<uint32_t>(immediate) & 0xFFFF));
            return true;
        }
        // "pop.v.i" becomes "pop", "v" and "i". A token is never empty, so there is a first part
        // to look up.
        std::vector<std::string> parts;
        std::stringstream split(mnemonic);
        for (std::string part; std::getline(split, part, '.');) parts.push_back(part);
        const OpInfo* op = nullptr;
        for (const OpInfo& candidate : kOps)
            if (parts[0] == candidate.name) op = &candidate;
        if (op == nullptr) return Fail("unknown instruction " + mnemonic);
        // The count must match exactly: "add.i" lacks a suffix and "b.i" has one too many.
        if (static_cast<int>(parts.size()) - 1 != op->types)
            return Fail(mnemonic + " needs " + std::to_string(op->types) + " type suffixes");
        // Types the mnemonic does not take are encoded as 0.
        int t1 = 0;
        int t2 = 0;
        if (op->types >= 1 && (t1 = TypeOf(parts[1])) < 0) return Fail("unknown type " + parts[1]);
        if (op->types == 2 && (t2 = TypeOf(parts[2])) < 0) return Fail("unknown type " + parts[2]);
        const std::vector<std::string> args(tokens.begin() + 1, tokens.end());
        return Encode(*op, static_cast<uint32_t>(t1), static_cast<uint32_t>(t2), args);
    }

    bool Encode(const OpInfo& op, uint32_t t1, uint32_t t2, const std::vector<std::string>& args) {
        // The opcode fills the top byte, the second type bits 20 to 23, the first type bits 16 to
        // 19, and the low bits are left to the instruction. "add.i.v" has types 2 and 5 and gives
        // 0x0C520000.
        uint32_t word = (uint32_t{op.opcode} << 24) | (t1 << 16) | (t2 << 20);
        const std::string name = op.name;
        int64_t number = 0;
        if (name == "b" || name == "bt" || name == "bf" || name == "pushenv" || name == "popenv") {
            if (args.size() != 1) return Fail(name + " needs a label");
            // A number is taken as a ready distance in words, the form the disassembler prints. A
            // label that reads as a number therefore cannot be a branch target by name.
            if (ParseInt(args[0], &number)) {
                PutWord(out_, word | (static_cast<uint32_t>(number) & 0x7FFFFFu));
                return true;
            }
            // Recorded before the word is emitted, so the offset is that of the branch word
            // itself, from which the distance is counted.
            branches_.push_back(Pending{out_->size(), args[0], lineNumber_});
            PutWord(out_, word);
            return true;
        }
        if (name == "push" || name == "pushv") return Push(word, t1, args);
        if (name == "pop" || name == "popv") {
            if (args.size() != 1) return Fail(name + " needs a variable reference");
            // With first type "e", pop carries a count in its low byte and no reference word
            // follows.
            if (t1 == 15) {
                if (!ParseInt(args[0], &number)) return Fail("pop.e needs a word count");
                PutWord(out_, word | (static_cast<uint32_t>(number) & 0xFF));
                return true;
            }
            return Reference(word | 0x40000000u, args[0]);
        }
        if (name == "pushloc" || name == "pushglb" || name == "pushbltn") {
            if (args.size() != 1 || !ParseInt(args[0], &number)) return Fail(name + " needs a variable id");
            // These mnemonics take no suffix, so type 2 is set here; without it the operand size
            // would be worked out as 8 bytes instead of 4.
            PutWord(out_, word | (2u << 16));
            PutWord(out_, static_cast<uint32_t>(number));
            return true;
        }
        if (name == "call") {
            int64_t argc = 0;
            if (args.size() != 2 || !ParseInt(args[0], &number) || !ParseInt(args[1], &argc))
                return Fail("call needs a function and an argument count");
            // The argument count sits in the low 16 bits and the function in the next word:
            // "call.i 7 2" gives 0xD9020002 followed by 7.
            PutWord(out_, word | 0x40000000u | (static_cast<uint32_t>(argc) & 0xFFFF));
            PutWord(out_, static_cast<uint32_t>(number));
            return true;
        }
        // "set.i.i lt" finds kind 1 and gives 0x15220100. Without an operand, "set" falls through
        // to the general case below and keeps kind 0.
        if (name == "set" && args.size() == 1) {
            for (uint32_t k = 1; k < 16; ++k) {
                if (args[0] != kCompareNames[k] || kCompareNames[k][0] == '\0') continue;
                PutWord(out_, word | (k << 8));
                return true;
            }
            if (!ParseInt(args[0], &number)) return Fail("unknown comparison " + args[0]);
            PutWord(out_, word | ((static_cast<uint32_t>(number) & 0xF) << 8));
            return true;
        }
        // The remaining instructions take an optional number in their low 16 bits; leaving it out
        // encodes 0, and -1 is stored as 0xFFFF.
        if (args.size() > 1) return Fail(name + " takes at most one number");
        if (args.size() == 1) {
            if (!ParseInt(args[0], &number)) return Fail("not a number: " + args[0]);
            word |= static_cast<uint32_t>(number) & 0xFFFF;
        }
        PutWord(out_, word);
        return true;
    }

    bool Push(uint32_t word, uint32_t type, const std::vector<std::string>& args) {
        if (args.size() != 1) return Fail("push needs one operand");
        // Types "v" and "e" are dealt with before the size test, since "v" needs a variable
        // reference and "e" has operand size 0 and would be refused there.
        if (type == 5) return Reference(word | 0x40000000u, args[0]);
        int64_t number = 0;
        if (type == 15) {
            if (!ParseInt(args[0], &number)) return Fail("push.e needs a number");
            PutWord(out_, word | (static_cast<uint32_t>(number) & 0xFFFF));
            return true;
        }
        if (OperandSize(type) == 0) return Fail("push takes no operand of this type");
        PutWord(out_, word | 0x40000000u);
        if (type == 0) {
            const double d = std::strtod(args[0].c_str(), nullptr);
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            // The low half goes first: 1.0 has the bits 0x3FF0000000000000 and is emitted as 0 and
            // then 0x3FF00000.
            PutWord(out_, static_cast<uint32_t>(bits));
            PutWord(out_, static_cast<uint32_t>(bits >> 32));
            return true;
        }
        if (type == 1) {
            const float f = std::strtof(args[0].c_str(), nullptr);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            PutWord(out_, bits);
            return true;
        }
        // "@name" pushes the byte offset of a label. The instruction word is already out, so the
        // recorded offset is that of the operand, and the 0 holds its place until Run fills it in.
        if (type == 2 && args[0].size() > 1 && args[0][0] == '@') {
            branches_.push_back(Pending{out_->size(), args[0].substr(1), lineNumber_, true});
            PutWord(out_, 0);
            return true;
        }
        if (!ParseInt(args[0], &number)) return Fail("not a number: " + args[0]);
        PutWord(out_, static_cast<uint32_t>(number));
        // Type "l" needs a second word for the upper half; the other types reaching this point
        // keep the low 32 bits only.
        if (type == 3) PutWord(out_, static_cast<uint32_t>(static_cast<uint64_t>(number) >> 32));
        return true;
    }

    // SCOPE:ID with an optional "[]" (index popped) and "w" (array-write flag).
    bool Reference(uint32_t word, std::string text) {
        // Bit 31 is set for a plain reference and cleared by "[]", bit 28 is the "w" flag, bit 29
        // marks a scope held in the instruction word, and the low 27 bits are the id. "self:5"
        // gives 0xA0000005 with 0xFFFF in the word's low half.
        uint32_t ref = 0x80000000u;
        // The "w" is taken off first, so a reference with both marks must end in "[]w".
        if (!text.empty() && text.back() == 'w') {
            ref |= 1u << 28;
            text.pop_back();
        }
        if (text.size() > 2 && text.compare(text.size() - 2, 2, "[]") == 0) {
            ref &= ~0x80000000u;
            text.resize(text.size() - 2);
        }
        const size_t colon = text.find(':');
        if (colon == std::string::npos) return Fail("variable reference needs SCOPE:ID");
        const std::string scope = text.substr(0, colon);
        int64_t id = 0;
        if (!ParseInt(text.substr(colon + 1), &id)) return Fail("bad variable id in " + text);
        ref |= static_cast<uint32_t>(id) & 0x7FFFFFFu;
        // "stack" leaves bit 29 clear and the instruction word's low half 0, as there is no scope
        // to store.
        if (scope != "stack") {
            int64_t value = 0;
            bool named = false;
            for (const auto& [scopeName, scopeValue] : kScopes) {
                if (scope != scopeName) continue;
                value = scopeValue;
                named = true;
            }
            if (!named && !ParseInt(scope, &value)) return Fail("unknown scope " + scope);
            // Such a scope does not fit the 16-bit field, so 100000 is taken off and bit 30
            // records it: 100012 is stored as 12. ReferenceText adds it back.
            if (value >= 100000) {
                value -= 100000;
                ref |= 1u << 30;
            }
            ref |= 1u << 29;
            word |= static_cast<uint32_t>(value) & 0xFFFF;
        }
        PutWord(out_, word);
        PutWord(out_, ref);
        return true;
    }

    std::vector<uint8_t>* out_ = nullptr;
    std::map<std::string, size_t> labels_;
    std::vector<Pending> branches_;
    // Holds the message without its line number, which Run puts in front.
    std::string error_;
    int lineNumber_ = 0;
};

// ---- Disassembly -----------------------------------------------------------------------------

uint32_t ReadWord(const uint8_t* p) {
    uint32_t w;
    // Copying the bytes avoids an unaligned read, as the code bytes may start at any address.
    std::memcpy(&w, p, 4);
    return w;
}

std::string ScopeText(int32_t scope) {
    for (const auto& [name, value] : kScopes)
        if (value == scope) return name;
    return std::to_string(scope);
}

// The inverse of Reference, with the marks in the order it expects, "[]" before "w".
std::string ReferenceText(uint32_t word, uint32_t ref) {
    std::string text;
    if ((ref & (1u << 29)) != 0) {
        // The cast through int16_t restores the sign, so 0xFFFF becomes -1 and prints as "self".
        int32_t scope = static_cast<int16_t>(word & 0xFFFF);
        if ((ref & (1u << 30)) != 0) scope += 100000;
        text = ScopeText(scope);
    } else {
        text = "stack";
    }
    text.push_back(':');
    text.append(std::to_string(ref & 0x7FFFFFFu));
    if ((ref & 0x80000000u) == 0) text += "[]";
    if ((ref & (1u << 28)) != 0) text += "w";
    return text;
}

const OpInfo* FindOp(uint8_t opcode) {
    for (const OpInfo& op : kOps)
        if (op.opcode == opcode) return &op;
    return nullptr;
}

// Text of one instruction whose operand (size bytes) follows at operand.
std::string InstructionText(uint32_t word, const uint8_t* operand) {
    const uint8_t opcode = static_cast<uint8_t>(word >> 24);
    const uint32_t t1 = (word >> 16) & 0xF;
    const uint32_t t2 = (word >> 20) & 0xF;
    const int32_t immediate = static_cast<int16_t>(word & 0xFFFF);
    char buffer[64];
    if (opcode == 0xFF) {
        // Only the bit pattern the assembler emits for these names is named; another word with
        // this opcode is printed as ".word", which keeps all its bits.
        if (immediate <= 0 && immediate >= -10 && (word & 0x00FF0000u) == 0x00FF0000u) {
            if (immediate == 0) return "break 0";
            return kBreakNames[-immediate];
        }
        return std::string(".word ") + (std::snprintf(buffer, sizeof buffer, "0x%08x", word), buffer);
    }
    const OpInfo* op = FindOp(opcode);
    if (op == nullptr)
        return std::string(".word ") + (std::snprintf(buffer, sizeof buffer, "0x%08x", word), buffer);
    std::string text = op->name;
    if (op->types >= 1) text += std::string(".") + kTypeSuffix[t1];
    if (op->types == 2) text += std::string(".") + kTypeSuffix[t2];
    const std::string name = op->name;
    // Shifting up by 9 and back down extends the sign of the 23-bit distance, so 0x7FFFFD prints
    // as -3. The result is a distance in words, not a label.
    if (name == "b" || name == "bt" || name == "bf" || name == "pushenv" || name == "popenv")
        return text + " " + std::to_string(static_cast<int32_t>(word << 9) >> 9);
    if (name == "pushloc" || name == "pushglb" || name == "pushbltn")
        return text + " " + std::to_string(ReadWord(operand) & 0x7FFFFFFu);
    if (name == "call")
        return text + " " + std::to_string(static_cast<int32_t>(ReadWord(operand))) + " " +
               std::to_string(immediate);
    if ((name == "push" || name == "pushv") && t1 == 5)
        return text + " " + ReferenceText(word, ReadWord(operand));
    if ((name == "pop" || name == "popv") && t1 != 15)
        return text + " " + ReferenceText(word, ReadWord(operand));
    // Only first type 15 is left here, where the operand is the count in the low byte, read as
    // signed.
    if ((name == "pop" || name == "popv"))
        return text + " " + std::to_string(static_cast<int8_t>(word & 0xFF));
    if (name == "push" || name == "pushv") {
        if (t1 == 15) return text + " " + std::to_string(immediate);
        if (t1 == 0) {
            double d;
            std::memcpy(&d, operand, 8);
            // Seventeen significant digits are enough to read back the same double; nine do the
            // same for the float below.
            std::snprintf(buffer, sizeof buffer, "%.17g", d);
            return text + " " + buffer;
        }
        if (t1 == 1) {
            float f;
            std::memcpy(&f, operand, 4);
            std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
            return text + " " + buffer;
        }
        if (t1 == 3) {
            int64_t l;
            std::memcpy(&l, operand, 8);
            return text + " " + std::to_string(l);
        }
        return text + " " + std::to_string(static_cast<int32_t>(ReadWord(operand)));
    }
    if (name == "set") {
        const uint32_t kind = (word >> 8) & 0xF;
        return text + " " +
               (kCompareNames[kind][0] != '\0' ? std::string(kCompareNames[kind]) : std::to_string(kind));
    }
    // The low bits print unsigned, so an immediate of -1 appears as 65535, which assembles to the
    // same word. Zero is left out, matching the encoder's default.
    if ((word & 0xFFFF) != 0) return text + " " + std::to_string(word & 0xFFFF);
    return text;
}

}  // namespace

bool Bytecode_Assemble(const std::string& text, std::vector<uint8_t>* bytecode, std::string* error) {
    // A fresh object for each call keeps labels and line numbers of one text out of the next.
    Assembler assembler;
    return assembler.Run(text, bytecode, error);
}

bool Bytecode_MakeEntry(const std::string& name, const std::string& text, uint16_t localCount,
                        uint16_t argumentCount, CodeEntry* entry, std::string* error) {
    // The entry is built aside and moved over only on success, so a failed assembly leaves the
    // caller's entry as it was.
    CodeEntry made;
    made.name = name;
    made.localCount = localCount;
    made.argumentCount = argumentCount;
    if (!Bytecode_Assemble(text, &made.bytecode, error)) return false;
    *entry = std::move(made);
    return true;
}

std::string Bytecode_Disassemble(const uint8_t* bytes, size_t length) {
    std::string out;
    size_t pc = 0;
    while (pc + 4 <= length) {
        const uint32_t word = ReadWord(bytes + pc);
        // The operand bit and the first type together give the length, so even a word with an
        // unknown opcode is stepped over together with its operand.
        const uint32_t size = (word & 0x40000000u) != 0 ? OperandSize((word >> 16) & 0xF) : 0;
        // The offset and colon have the form of a label, so the assembler accepts them at the
        // start of a line.
        out += std::to_string(pc) + ": ";
        // When the operand runs past the end, only the word is printed and decoding goes on 4
        // bytes later. A "push.d" at offset 0 of 8 bytes needs 12, so its remaining word is
        // decoded as an instruction.
        if (pc + 4 + size > length) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, ".word 0x%08x", word);
            out += std::string(buffer) + "  # operand cut off\n";
            pc += 4;
            continue;
        }
        out += InstructionText(word, bytes + pc + 4) + "\n";
        pc += 4 + size;
    }
    // One to three bytes may be left over, too few for a word; they are counted instead of
    // decoded.
    if (pc < length) out += std::to_string(pc) + ": (" + std::to_string(length - pc) + " trailing bytes)\n";
    return out;
}

}  // namespace datafile
