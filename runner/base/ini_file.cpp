/*
 * Parses INI text into linked lists of sections and keys, serves lookups and edits on those lists,
 * and turns them back into text. Open and FromString clear the old model and call Parse, which
 * moves the cursor pos_ through text_: ReadSection and ReadKey each take one item and leave the
 * cursor where the next can start. Edits only touch memory and set dirty_; ToText writes through
 * g_Storage, which all CIniFile objects share, and clears dirty_ once that write succeeds. The
 * quoting in ToText and the decoding in ReadKey have to change together.
 */
#include "base/ini_file.h"

#include <cstring>

#include "support/load_save.h"

// Reads name from the save area when it has the file, else from the bundle.
static bool ReadFromSaveOrBundle(const std::string& name, std::string* text) {
    int32_t size = 0;
    // The source is chosen by existence alone: a save file that exists but cannot be read fails
    // the read and does not fall back to the bundle.
    LoadSaveBlock block = LoadSave_SaveFileExists(name.c_str())
                              ? LoadSave_ReadSaveFile(name.c_str(), &size)
                              : LoadSave_ReadBundleFile(name.c_str(), &size);
    if (block == nullptr || size < 0) return false;
    text->assign(block.get(), static_cast<size_t>(size));
    return true;
}

// Writes the text into the save area under name.
static bool WriteToSave(const std::string& name, const std::string& text) {
    return LoadSave_WriteSaveFile(name.c_str(), text.data(), static_cast<int64_t>(text.size()));
}

IniFileStorage IniFile_DefaultStorage() {
    return IniFileStorage{ReadFromSaveOrBundle, WriteToSave};
}

// Consulted at each read and write, not bound when a file is opened, so a replaced storage also
// receives the later writes of files already open.
static IniFileStorage g_Storage = IniFile_DefaultStorage();

void IniFile_SetStorage(const IniFileStorage& storage) {
    g_Storage = storage;
}

// The characters that blank and comment skipping passes over.
static bool IsBlankOrComment(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

// Frees a key list one node at a time (a long list must not recurse in the destructors).
static void FreeKeys(std::unique_ptr<IniKey> keys) {
    while (keys != nullptr) keys = std::move(keys->next);
}

CIniFile::~CIniFile() {
    FreeSections();
}

void CIniFile::FreeSections() {
    // Each node gives up its next before it dies, so its destructor has nothing to recurse into.
    // Destroying the head directly would nest one call per section.
    while (sections_ != nullptr) {
        FreeKeys(std::move(sections_->keys));
        sections_ = std::move(sections_->next);
    }
}

bool CIniFile::Open(const std::string& name) {
    FreeSections();
    name_ = name;
    hasName_ = true;
    text_.clear();
    hasText_ = false;
    return Parse();
}

bool CIniFile::FromString(std::string text) {
    FreeSections();
    name_.clear();
    hasName_ = false;
    text_ = std::move(text);
    hasText_ = true;
    return Parse();
}

void CIniFile::SkipBlanks() {
    while (pos_ < text_.size() && IsBlankOrComment(text_[pos_])) {
        const char c = text_[pos_];
        if (c == '#' || c == ';') {
            // A comment ends at the first CR or LF and counts as a line end even when the text
            // stops without one. For a=;x this makes ReadKey drop the key, since the value is
            // missing.
            const size_t end = text_.find_first_of("\r\n", pos_);
            pos_ = end == std::string::npos ? text_.size() : end + 1;
            crossedLineEnd_ = true;
            ++line_;
            continue;
        }
        if (c == '\n' || c == '\r') crossedLineEnd_ = true;
        if (c == '\n') ++line_;
        ++pos_;
    }
}

bool CIniFile::ReadSection(std::string* name) {
    SkipBlanks();
    // Jumps to the next '[' wherever it stands, so whatever lies between the cursor and the header
    // is dropped.
    const size_t open = text_.find('[', pos_);
    if (open == std::string::npos) return false;
    const size_t close = text_.find(']', open + 1);
    if (close == std::string::npos) return false;
    name->assign(text_, open + 1, close - open - 1);
    pos_ = close + 1;
    return true;
}

void CIniFile::SkipRestOfLine() {
    // Stops on the line end, not behind it; the next SkipBlanks passes over it.
    const size_t lineEnd = text_.find_first_of("\r\n", pos_);
    pos_ = lineEnd == std::string::npos ? text_.size() : lineEnd;
}

// The character a backslash escape in a single-quoted value stands for, or 0 when the
// pair is no escape (the backslash is then taken as it is).
static char Unescaped(char c) {
    switch (c) {
        case '\\':
            return '\\';
        case '\'':
            return '\'';
        case 'r':
            return '\r';
        case 'n':
            return '\n';
        default:
            return 0;
    }
}

void CIniFile::ReadSingleQuoted(std::string* value) {
    value->clear();
    size_t i = pos_ + 1;
    while (i < text_.size()) {
        const char c = text_[i];
        // A bare CR or LF also ends the value, so a missing closing quote cannot swallow the lines
        // below.
        if (c == '\'' || c == '\r' || c == '\n') break;
        // The backslash and the character after it are judged as a pair: \n becomes one LF, while
        // \t is no escape and stays a backslash followed by t. A backslash that ends the text is
        // kept too.
        const char escaped = c == '\\' && i + 1 < text_.size() ? Unescaped(text_[i + 1]) : 0;
        if (escaped != 0) {
            value->push_back(escaped);
            i += 2;
            continue;
        }
        value->push_back(c);
        ++i;
    }
    pos_ = i;
    if (pos_ < text_.size() && text_[pos_] == '\'') SkipRestOfLine();
}

bool CIniFile::ReadKey(std::string* name, std::string* value) {
    SkipBlanks();
    // The cursor stays on the '[', which Parse takes as the sign to read a section next.
    if (pos_ >= text_.size() || text_[pos_] == '[') return false;
    const size_t equals = text_.find('=', pos_);
    if (equals == std::string::npos) {
        // No key can follow; section headers still can (they may be empty sections).
        const size_t open = text_.find('[', pos_);
        pos_ = open == std::string::npos ? text_.size() : open;
        return false;
    }
    size_t nameEnd = equals;
    while (nameEnd > pos_ && IsBlankOrComment(text_[nameEnd - 1])) --nameEnd;
    name->assign(text_, pos_, nameEnd - pos_);
    pos_ = equals + 1;
    // A value must start on the key's own line.
    crossedLineEnd_ = false;
    SkipBlanks();
    // With a= on one line and b=1 on the next, the cursor now stands on b: a is dropped and Parse
    // reads b as a key of its own. Without this test a would get the value b=1.
    if (crossedLineEnd_) return false;
    const char first = pos_ < text_.size() ? text_[pos_] : '\0';
    if (first == '"') {
        const size_t start = pos_ + 1;
        // Nothing is decoded between double quotes, and ';' and '#' are plain characters there:
        // a="x;y" z gives x;y, and SkipRestOfLine drops the z. Without a closing quote the value
        // runs to the line end.
        size_t end = text_.find_first_of("\"\r\n", start);
        if (end == std::string::npos) end = text_.size();
        value->assign(text_, start, end - start);
        pos_ = end;
        if (pos_ < text_.size() && text_[pos_] == first) SkipRestOfLine();
        return true;
    }
    if (first == '\'') {
        ReadSingleQuoted(value);
        return true;
    }
    // An unquoted value stops at a comment and loses the blanks before it, but keeps inner ones:
    // 10 px ; note gives 10 px. If the text ends right after the '=', the key is kept with an
    // empty value.
    size_t end = text_.find_first_of(";#\r\n", pos_);
    if (end == std::string::npos) end = text_.size();
    size_t valueEnd = end;
    while (valueEnd > pos_ && (text_[valueEnd - 1] == ' ' || text_[valueEnd - 1] == '\t')) --valueEnd;
    value->assign(text_, pos_, valueEnd - pos_);
    pos_ = end;
    return true;
}

bool CIniFile::Parse() {
    if (!hasText_) {
        // Parse gives the text up when it is done. A second call therefore fails for a file made
        // from a string, and for a named file reads it again and adds to the sections already
        // held, because only Open and FromString clear them.
        if (g_Storage.read == nullptr || !hasName_ || !g_Storage.read(name_, &text_)) return false;
        hasText_ = true;
    }
    pos_ = 0;
    line_ = 0;
    // Skips a UTF-8 byte order mark, but only when all three of its bytes are there.
    if (text_.size() > 2 && static_cast<uint8_t>(text_[0]) == 0xEF &&
        static_cast<uint8_t>(text_[1]) == 0xBB) {
        pos_ = static_cast<uint8_t>(text_[2]) == 0xBF ? 3 : 0;
    }
    std::string sectionName;
    // Keys ahead of the first header belong to no section and are lost. Text without a complete
    // header still counts as parsed and leaves the model empty.
    if (ReadSection(&sectionName)) {
        auto first = std::make_unique<IniSection>();
        first->name = std::move(sectionName);
        first->next = std::move(sections_);
        sections_ = std::move(first);
        // New sections become list heads without moving the existing nodes, so this pointer stays
        // valid until the next header replaces it.
        IniSection* current = sections_.get();
        while (pos_ < text_.size()) {
            const size_t before = pos_;
            auto key = std::make_unique<IniKey>();
            if (ReadKey(&key->name, &key->value)) {
                key->next = std::move(current->keys);
                current->keys = std::move(key);
            } else if (pos_ < text_.size() && text_[pos_] == '[') {
                auto section = std::make_unique<IniSection>();
                // A header without its ']' ends the parse; the sections read so far are kept.
                if (!ReadSection(&section->name)) break;
                section->next = std::move(sections_);
                sections_ = std::move(section);
                current = sections_.get();
            } else if (pos_ == before) {
                break;  // cannot happen: every branch above moves on; never spin
            }
        }
    }
    text_.clear();
    text_.shrink_to_fit();
    hasText_ = false;
    return true;
}

IniSection* CIniFile::FindSection(const std::string& section) const {
    for (IniSection* s = sections_.get(); s != nullptr; s = s->next.get()) {
        if (s->name == section) return s;
    }
    return nullptr;
}

IniKey* CIniFile::FindValue(const std::string& section, const std::string& key) const {
    IniSection* s = FindSection(section);
    if (s == nullptr) return nullptr;
    for (IniKey* k = s->keys.get(); k != nullptr; k = k->next.get()) {
        if (k->name == key) return k;
    }
    return nullptr;
}

bool CIniFile::SetValue(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr) return false;
    if (!IniFile_IsWritableName(section, key)) return false;
    // Set before the command section is looked at, so a flush writes the file even when no value
    // has changed: ToText skips the write while dirty_ is clear. The command returns true whether
    // or not that write succeeded.
    dirty_ = true;
    if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value != nullptr && std::strcmp(value, "NOW") == 0) {
            ToText();
        }
        return true;
    }
    IniKey* found = FindValue(section, key);
    // Null can mean a missing key or a missing section, so the section is looked up by itself and
    // made only when it is absent too.
    if (found == nullptr) {
        IniSection* s = FindSection(section);
        if (s == nullptr) {
            auto made = std::make_unique<IniSection>();
            made->name = section;
            made->next = std::move(sections_);
            sections_ = std::move(made);
            s = sections_.get();
        }
        auto made = std::make_unique<IniKey>();
        made->name = key;
        made->next = std::move(s->keys);
        s->keys = std::move(made);
        found = s->keys.get();
    }
    found->value = value != nullptr ? value : "";
    return true;
}

bool CIniFile::DeleteKey(const std::string& section, const std::string& key) {
    IniSection* s = FindSection(section);
    if (s == nullptr) return false;
    // link points at the pointer that owns the node, so the head and inner nodes unlink in the
    // same way. Only the first match goes: if the file had a=1 and then a=2, deleting a removes
    // the 2 and FindValue then returns 1.
    for (std::unique_ptr<IniKey>* link = &s->keys; *link != nullptr; link = &(*link)->next) {
        if ((*link)->name == key) {
            std::unique_ptr<IniKey> removed = std::move(*link);
            *link = std::move(removed->next);
            dirty_ = true;
            return true;
        }
    }
    return false;
}

bool CIniFile::DeleteSection(const std::string& section) {
    for (std::unique_ptr<IniSection>* link = &sections_; *link != nullptr; link = &(*link)->next) {
        if ((*link)->name == section) {
            // The node is taken out first so that its next can pass to the list before it dies;
            // otherwise the sections behind it would be destroyed with it. FreeKeys then empties
            // its keys in a loop.
            std::unique_ptr<IniSection> removed = std::move(*link);
            *link = std::move(removed->next);
            FreeKeys(std::move(removed->keys));
            dirty_ = true;
            return true;
        }
    }
    return false;
}

bool IniFile_IsWritableName(const char* section, const char* key) {
    // Both names must be non-null here; SetValue checks that before it calls.
    if (std::strpbrk(section, "]\r\n") != nullptr) return false;
    if (std::strpbrk(key, "=\r\n") != nullptr || key[0] == '[') return false;
    // The reader skips blanks and comments before a name and cuts them off its end.
    const size_t length = std::strlen(key);
    // An empty key name is allowed, since ReadKey reads ="v" back as a key with an empty name.
    // Testing the length first also keeps key[length - 1] inside the string.
    return length == 0 || (!IsBlankOrComment(key[0]) && !IsBlankOrComment(key[length - 1]));
}

// Appends the value in quotes. A value without a double quote, CR or LF is written between
// double quotes exactly as it is; any other is written between single quotes with its
// backslashes, single quotes, CRs and LFs escaped, so it reads back whole and cannot start
// a line of its own (a value must never be able to add a section or key).
static void AppendQuotedValue(std::string* text, const std::string& value) {
    // The double-quoted form needs no escapes because ReadKey decodes none there: C:\new goes out
    // and comes back unchanged. The value say "hi" goes between single quotes, its double quotes
    // written as they are.
    if (value.find_first_of("\"\r\n") == std::string::npos) {
        *text += '"' + value + '"';
        return;
    }
    *text += '\'';
    for (const char c : value) {
        switch (c) {
            case '\\':
                *text += "\\\\";
                break;
            case '\'':
                *text += "\\'";
                break;
            case '\r':
                *text += "\\r";
                break;
            case '\n':
                *text += "\\n";
                break;
            default:
                *text += c;
        }
    }
    *text += '\'';
}

std::string CIniFile::ToText() {
    std::string text;
    // The lists are walked from their heads, so a file that held [a] and then [b] is written with
    // [b] first.
    for (const IniSection* s = sections_.get(); s != nullptr; s = s->next.get()) {
        text += "[" + s->name + "]\r\n";
        for (const IniKey* k = s->keys.get(); k != nullptr; k = k->next.get()) {
            text += k->name + "=";
            AppendQuotedValue(&text, k->value);
            text += "\r\n";
        }
    }
    // A failed write keeps the file marked changed, so a later close tries again.
    if (dirty_ && hasName_ && g_Storage.write != nullptr && g_Storage.write(name_, text)) dirty_ = false;
    return text;
}
