/*
 * Decodes value records into a vector that owns their references until the caller releases them or
 * takes them over.
 */
#include "support/ds_text_records.h"

#include "support/ds_common.h"
#include "support/ds_text.h"

bool DsText_ReadRecords(CStream* stream, int32_t mode, int64_t count, std::vector<RValue>* values) {
    values->reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        RValue value;
        if (!DsText_ReadValue(&value, stream, mode)) {
            // The failed value holds nothing, so only those before it need releasing.
            DsText_ReleaseAll(values);
            return false;
        }
        values->push_back(value);
    }
    return true;
}

bool DsText_AnyManaged(const std::vector<RValue>& values) {
    for (const RValue& v : values) {
        if (DsValue_IsManaged(&v)) return true;
    }
    return false;
}
