// INI files held in memory: the whole text is parsed into sections and keys, reads and
// writes act on that model, and ToText turns it back into text (written into the save
// area when something changed). The parser is forgiving: malformed lines are skipped,
// never an error. The writer always quotes values, so a round trip normalises the file.
//
// Sections and keys are kept newest first: after parsing they are in the reverse of the
// file's order, and a lookup takes the first match (names compare exactly, byte by byte).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct IniKey {
    std::unique_ptr<IniKey> next;
    std::string name;
    std::string value;
};

struct IniSection {
    std::unique_ptr<IniSection> next;
    std::unique_ptr<IniKey> keys;  // newest first
    std::string name;
};

// Where named files are read from and written to. Read: the save area when it has the
// file, else the bundle; false when neither has it. Write: into the save area (making
// its folders); false when not written. A null entry reads or writes nothing.
struct IniFileStorage {
    bool (*read)(const std::string& name, std::string* text) = nullptr;
    bool (*write)(const std::string& name, const std::string& text) = nullptr;
};
// The storage over the runner's save area and bundle (what every CIniFile uses at start).
IniFileStorage IniFile_DefaultStorage();
// Replaces the storage every CIniFile uses (tests put a storage in memory here).
void IniFile_SetStorage(const IniFileStorage& storage);

// False for names that would not read back as one section and key: a section name holding
// ']', CR or LF, or a key name holding '=', CR or LF, beginning with '[', or beginning or
// ending with a blank, tab, '#' or ';'. Writing such a name would let a script's text add
// sections and keys of its own to the file, or turn the key into a comment.
bool IniFile_IsWritableName(const char* section, const char* key);

class CIniFile {
public:
    CIniFile() = default;
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Takes the name and parses the file read through the storage; false when it could
    // not be read (the model stays empty, the name is kept so a later write creates it).
    bool Open(const std::string& name);
    // Parses a copy of text; the file has no name and is never written.
    bool FromString(std::string text);
    // Parses the held text (reading the named file when none is held); false when there
    // was no text and the file could not be read.
    bool Parse();

    // The first section of that name, or null.
    IniSection* FindSection(const std::string& section) const;
    // The key of the first section of that name (later sections of the name are not
    // searched), or null.
    IniKey* FindValue(const std::string& section, const std::string& key) const;
    // Sets the value (creating section and key at the heads of their lists); marks the
    // file changed. Section "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with
    // value "NOW" writes the file at once. False for a null section or key name, and for
    // names IniFile_IsWritableName refuses (nothing changes).
    bool SetValue(const char* section, const char* key, const char* value);
    // Unlinks the key of the first section of that name; true when found.
    bool DeleteKey(const std::string& section, const std::string& key);
    // Unlinks the first section of that name and its keys; true when found.
    bool DeleteSection(const std::string& section);
    // The file as text ("[name]" CR LF, then name="value" CR LF per key; a value holding a
    // double quote, CR or LF is written between single quotes with \\, \', \r and \n
    // escapes, which the reader decodes in single-quoted values, so it reads back whole);
    // when changed and named, also writes it into the save area and clears the changed flag
    // (a failed write leaves it set).
    std::string ToText();

    // The sections, newest first.
    const IniSection* Sections() const { return sections_.get(); }
    // The file's name (empty for a file made from a string).
    const std::string& Name() const { return name_; }
    bool HasName() const { return hasName_; }
    bool IsDirty() const { return dirty_; }

private:
    void SkipBlanks();
    bool ReadSection(std::string* name);
    bool ReadKey(std::string* name, std::string* value);
    void SkipRestOfLine();
    void ReadSingleQuoted(std::string* value);
    void FreeSections();

    std::string name_;
    bool hasName_ = false;
    std::string text_;
    bool hasText_ = false;
    size_t pos_ = 0;
    int line_ = 0;
    bool crossedLineEnd_ = false;           // set when blank skipping passes a line end
    std::unique_ptr<IniSection> sections_;  // newest first
    bool dirty_ = false;
};
