/*
 * Converts script texts to a real, a 64-bit integer or a truth value. Each reader swaps a null
 * text for an empty one, lets its String_Parse function decide, and stores the opposite of that
 * answer in *failed.
 */
#include "code/vm_string_convert.h"

#include "code/script_error.h"
#include "code/string_parse.h"

// The text the readers work on: a missing text reads as the empty one.
static const char* TextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

double VM_StringToFloat(const char* text, bool report, bool* failed) {
    text = TextOrEmpty(text);
    double value = 0.0;
    *failed = !String_ParseReal(text, &value);
    if (!*failed) return value;
    if (report) Runtime_Error("unable to convert string \"%s\" to float", text);
    // Reached with report off, or if the raise returns. A text of "0" also gives 0, so only
    // *failed tells them apart.
    return 0.0;
}

int64_t VM_StringToInt64(const char* text, bool report, bool* failed) {
    text = TextOrEmpty(text);
    int64_t value = 0;
    *failed = !String_ParseInt64(text, &value);
    if (!*failed) return value;
    if (report) Runtime_Error("unable to convert string \"%s\" to int64", text);
    return 0;
}

bool VM_StringToBool(const char* text, bool report, bool* failed) {
    text = TextOrEmpty(text);
    bool value = false;
    *failed = !String_ParseBool(text, &value);
    if (!*failed) return value;
    if (report) Runtime_Error("unable to convert string \"%s\" to bool", text);
    return false;
}
