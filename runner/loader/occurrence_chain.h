// Occurrence chains of the VARI and FUNC chunks. Each name's occurrences in the bytecode
// are threaded through the bytecode itself: the word at each occurrence holds, before
// binding, the distance to the next one; binding overwrites it with the name's id. The
// walk checks every word against the bytecode area (the CODE chunk's payload) before it
// reads or writes it, and counts every word against a budget of the area's word count,
// so a damaged chain can neither write outside that area nor loop for ever. Parts of the
// area that are not bytecode (the code entries' records) are excluded: a chain that steps
// onto them is refused, so it cannot change a length or offset the loader has checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/image_reader.h"

// Where the chain's word lies and how it is read and rewritten.
enum class ChainKind {
    FunctionOld,  // word at occurrence + 4; next += word; word := id
    FunctionNew,  // word at occurrence;     next += word; word := id
    VariableOld,  // word at occurrence + 4; next += low 29 bits; top 5 kept, low 27 := id
    VariableNew,  // word at occurrence + 4; next += low 28 bits; top 5 kept, low 27 := id
};

// The area occurrence words may lie in and the words the chains may still patch.
class OccurrenceArea {
public:
    // An area of the image from begin to end (bytes); the budget is its word count.
    OccurrenceArea(uint8_t* image, size_t begin, size_t end);

    // Takes the bytes from begin to end out of the area (before the first Patch).
    void Exclude(size_t begin, size_t end);

    // Patches count occurrences of a name whose first occurrence is at first with id.
    // False with *error set ("occurrence 3 at offset 812 lies outside ...") when a word
    // lies outside the area or the budget is spent; words patched before stay patched.
    bool Patch(ChainKind kind, uint32_t first, uint32_t count, int32_t id, std::string* error);

    // One name's chain.
    struct Chain {
        uint32_t first = 0;
        uint32_t count = 0;
        int32_t id = 0;
    };
    static constexpr size_t kMaxTogether = 16;
    // Patches up to kMaxTogether chains (of different names) stepping through them in
    // turn, so that their words are fetched from memory side by side instead of one after
    // another. Every word is checked as in Patch. Returns n when all were patched, else the
    // first chain (in list order) that failed, with *error set as Patch sets it; chains
    // after it may be left part-way. Chains that share words (never in a sound file) may
    // read each other's patched words where Patch one by one would not; every word either
    // way lies in the area and the budget holds.
    size_t PatchTogether(ChainKind kind, const Chain* chains, size_t n, std::string* error);

private:
    // The walk of one chain kind; the kind's word rules are compiled into the loop.
    template <ChainKind kind>
    bool Walk(uint32_t first, uint32_t count, int32_t id, std::string* error);
    template <ChainKind kind>
    size_t WalkTogether(const Chain* chains, size_t n, std::string* error);
    // Sorts and merges the excluded ranges (once, before the first walk).
    void SortExcluded();
    // Makes [openBegin_, openEnd_) the stretch of the area between excluded ranges that
    // holds the word at place. False with *error set when the word lies outside the area
    // or overlaps an excluded range.
    bool FindOpenStretch(int64_t place, uint32_t index, int64_t occurrence, std::string* error);
    // The same for a walk that keeps its own stretch in *stretchBegin, *stretchEnd.
    bool FindStretch(int64_t place, uint32_t index, int64_t occurrence, int64_t* stretchBegin,
                     int64_t* stretchEnd, std::string* error);

    uint8_t* image_;
    size_t begin_;
    size_t end_;
    uint64_t budget_;
    std::vector<std::pair<size_t, size_t>> excluded_;  // [begin, end) ranges, sorted on first use
    bool sorted_ = true;
    // The last stretch a word was found in: chains mostly step inside one code entry's
    // bytecode, so most words need only this range check.
    int64_t openBegin_ = 0;
    int64_t openEnd_ = 0;
};

// One entry of a VARI or FUNC chunk as read from the payload.
struct ReferenceEntry {
    uint32_t index = 0;      // entry number, for messages
    uint32_t nameWord = 0;   // string reference of the name
    uint32_t countWord = 0;  // occurrence count (signed in the file)
    uint32_t firstWord = 0;  // file offset of the first occurrence
};

// Looks a name up: its id, or a negative number for a name that cannot be bound.
using ReferenceFind = int32_t (*)(const char* name, int32_t kind);

// Binds the entries of one chunk in order, as Reference_Bind does one by one, but walks
// their chains in groups (OccurrenceArea::PatchTogether). Names are looked up at once, in
// order; the chains queued before a failing entry are walked before its error is given, so
// the error named is the first one the entries meet in order (for chains that share no
// words).
class ReferenceBinder {
public:
    ReferenceBinder(ImageReader& reader, OccurrenceArea& area, ChainKind kind, const char* chunk,
                    const char* noun)
        : reader_(reader), area_(area), kind_(kind), chunk_(chunk), noun_(noun) {}

    // Looks the entry's name up with find(name, findKind) and queues its chain. False with
    // *error set as Reference_Bind sets it.
    bool Bind(const ReferenceEntry& entry, ReferenceFind find, int32_t findKind, std::string* error);
    // Walks the chains still queued. False with *error set.
    bool Finish(std::string* error);

private:
    // Walks the queued chains, then sets *error to fault unless one of them failed; false.
    bool Refuse(const std::string& fault, std::string* error);

    ImageReader& reader_;
    OccurrenceArea& area_;
    ChainKind kind_;
    const char* chunk_;
    const char* noun_;
    OccurrenceArea::Chain chains_[OccurrenceArea::kMaxTogether];
    uint32_t indices_[OccurrenceArea::kMaxTogether] = {};
    const char* names_[OccurrenceArea::kMaxTogether] = {};
    size_t queued_ = 0;
};

// Binds one entry: reads its name through reader, finds its id with find(name, findKind)
// and patches its occurrences in area. False with *error set: "damaged data file: <chunk>:
// entry N: ..." for a bad name reference, a negative count or a chain leaving the area;
// "Error on load\nUnable to find <noun> <name>\n" for a name find cannot bind.
bool Reference_Bind(ImageReader& reader, OccurrenceArea& area, ChainKind kind, const ReferenceEntry& entry,
                    ReferenceFind find, int32_t findKind, const char* chunk, const char* noun,
                    std::string* error);
