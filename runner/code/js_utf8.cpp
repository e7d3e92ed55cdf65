#include "code/js_utf8.h"

// Bytes in the sequence and the payload bits its lead byte keeps.
struct LeadInfo {
    int length;
    uint8_t mask;
};

// Every real lead byte by its high bits; the two-byte leads 0xD0 to 0xDF (bit 0x10 set as
// payload) must not be mistaken for four-byte leads, so the bit tests below only decide
// for stray continuation bytes, which have no right answer.
static LeadInfo ClassifyLead(uint8_t lead) {
    if (lead >= 0xF0) return {4, 0x07};
    if (lead >= 0xE0) return {3, 0x0F};
    if (lead >= 0xC0) return {2, 0x1F};
    if ((lead & 0x10) != 0) return {4, 0x07};
    if ((lead & 0x20) != 0) return {3, 0x0F};
    return {2, 0x1F};
}

uint32_t UTF8_DecodeNext(const char** text) {
    if (text == nullptr || *text == nullptr) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(*text);
    const uint8_t lead = *p++;
    if (lead < 0x80) {
        *text = reinterpret_cast<const char*>(p);
        return lead;
    }
    const LeadInfo info = ClassifyLead(lead);
    uint32_t codePoint = lead & info.mask;
    int taken = 1;
    // A NUL here is the end of the text, not a continuation byte: stop before it.
    for (; taken < info.length && *p != 0; ++taken, ++p) codePoint = (codePoint << 6) | (*p & 0x3Fu);
    codePoint <<= 6 * (info.length - taken);
    *text = reinterpret_cast<const char*>(p);
    return codePoint;
}
