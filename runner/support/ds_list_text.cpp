// The text form of a list: version 303, count, then the entries' value records.
#include <vector>

#include "support/ds_list.h"
#include "support/ds_text.h"
#include "support/stream.h"

static constexpr int32_t kListVersionBase = 300;

std::string CDS_List::WriteToString() const {
    CStream stream;
    stream.WriteInteger(kListVersionBase + 3);
    stream.WriteInteger(count_);
    for (int32_t i = 0; i < count_; ++i) DsText_WriteValue(&stream, &entries_[i]);
    return stream.ConvertToString();
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    stream.ConvertFromString(text != nullptr ? text : "");
    const int32_t mode = DsText_ModeFor(stream.ReadInteger(), kListVersionBase, legacy);
    if (mode < 0) return false;
    int32_t count = 0;
    if (!DsText_ReadCount(&stream, 4, &count)) return false;
    // Read whole before anything changes, so a refused text leaves the list as it was.
    std::vector<RValue> values;
    values.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        RValue value;
        if (!DsText_ReadValue(&value, &stream, mode)) {
            DsText_ReleaseAll(&values);
            return false;
        }
        values.push_back(value);
    }
    AdoptEntries(&values);
    return true;
}
