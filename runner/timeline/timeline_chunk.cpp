/*
 * Turns the TMLN chunk into time lines in the table. TMLN_Load empties the table, sizes it from
 * the count, then follows one offset per slot to an entry, whose moments each lead to an event
 * record. A time line is stored only once it has been read in full. Any failure goes through
 * Refused, which also discards the time lines stored before it.
 */
#include "timeline/timeline_chunk.h"

#include <memory>

#include "code/code.h"
#include "object/object_chunk.h"
#include "timeline/timeline.h"

namespace {

// A moment's event record (its handler's code index).
bool ReadEvent(ImageReader& r, uint32_t record, std::unique_ptr<CEvent>* out) {
    uint32_t subtype = 0;
    int32_t codeIndex = -1;
    // The output is set only after this succeeds, so a failed read leaves the moment without an
    // event.
    if (!EventRecord_Read(r, record, "event record offset", &subtype, &codeIndex)) return false;
    auto event = std::make_unique<CEvent>(-1);
    event->Load(codeIndex);
    *out = std::move(event);
    return true;
}

// One entry: name, moment count, then {time, event record offset} per moment.
bool ReadTimeLine(ImageReader& r, uint32_t entry, CTimeLine& line, const char** name) {
    uint32_t count = 0;
    if (!r.RecordText(entry, 0, name, "name") || !r.RecordWord(entry, 1, &count, "moment count"))
        return false;
    // The last moment's words must lie inside the image before anything is built for them.
    uint32_t probe = 0;
    // For count 3 the word checked is at entry + 28, the event record offset of moment 2. The
    // 64-bit arithmetic keeps a large count from wrapping around.
    if (count > 0 && (!r.TakeEntries(count, "moments") ||
                      !r.Word(uint64_t{entry} + 8 + uint64_t{count} * 8 - 4, &probe, "moments")))
        return false;
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t time = 0, record = 0;
        if (!r.Word(uint64_t{entry} + 8 + uint64_t{j} * 8, &time, "moment time") ||
            !r.Word(uint64_t{entry} + 12 + uint64_t{j} * 8, &record, "moment event offset"))
            return false;
        TimeLineEntry moment;
        if (!ReadEvent(r, record, &moment.event)) return false;
        // Times go in as stored, without sorting or a check for duplicates.
        line.AppendMoment(static_cast<int32_t>(time), std::move(moment));
    }
    return true;
}

// Expects r to have failed already, because its error text becomes the message.
bool Refused(ImageReader& r, std::string* error) {
    TimeLine_Init();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

}  // namespace

bool TMLN_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    TimeLine_Init();
    ImageReader r(image, payloadOffset, payloadSize, "TMLN");
    uint32_t count = 0;
    // An empty payload inside the image holds no time lines.
    const bool empty = payloadSize == 0 && !r.Failed();
    if (!empty && !r.PayloadWord(0, &count, "time line count")) return Refused(r, error);
    // The first word is the count itself: a payload of 16 bytes has four words and so room for
    // three offsets.
    if (!empty && count > payloadSize / 4 - 1) {
        r.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "time line count");
        return Refused(r, error);
    }
    // Sizing first keeps empty slots at the end: with count 3 and a last offset of 0, the table
    // still has three slots.
    TimeLine_SetTableSize(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        r.SetContext("time line " + std::to_string(i));
        if (!r.PayloadWord(uint64_t{i} + 1, &entry, "entry offset")) return Refused(r, error);
        if (entry == 0) continue;
        auto line = std::make_unique<CTimeLine>();
        const char* name = nullptr;
        if (!ReadTimeLine(r, entry, *line, &name)) return Refused(r, error);
        TimeLine_SetLoaded(static_cast<int32_t>(i), std::move(line), name);
    }
    return true;
}
