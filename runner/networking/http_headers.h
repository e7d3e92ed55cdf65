// HTTP header texts both ways: a request's header lines built from a ds_map of the game's
// headers, and a response's raw header block parsed into a ds_map. Both hold "DsMutex".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A request's header text built from a map, with what the lines said about the request.
struct HttpHeaderText {
    std::string text;            // "key: value\r\n" per entry, in the map's order
    int64_t contentLength = -1;  // the body length to send: bodyLength unless an entry limits it
    bool cookie = false;         // a "Cookie" line was given: no cookies of the store are added
    bool refused = false;        // a key or value held CR, LF or NUL (or the key was empty)
    std::string refusedKey;      // the first such key, for the message
};

// The header text of the map at index for a body of bodyLength bytes (-1: no length yet).
// A "Content-Length" entry (any case) limits the length to the smaller of its number and
// bodyLength; a "Cookie" entry (any case) sets cookie. An entry whose key or value could
// start a new header line makes the whole text refused. A negative or unknown index gives
// an empty text.
HttpHeaderText HttpHeaders_FromMap(int32_t map, int64_t bodyLength);

// Adds each "key: value" line of a raw response header block (split at every CR and LF; the
// key before the first ": ", the value after it) to the map at index as two texts; a key
// already present keeps its first value; lines without ": " (the status line) are skipped.
void HttpHeaders_ParseToMap(const char* text, size_t length, int32_t map);
