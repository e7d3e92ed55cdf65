/*
 * Accepts a chunk after checking only its placement and hands on the reader's own message when
 * that check fails.
 */
#include "loader/chunk_placeholders.h"

#include "option/header.h"

// Accepts a chunk whose payload lies inside the image; keeps nothing.
static bool AcceptChunk(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunk,
                        std::string* error) {
    // Constructing the reader already tests the range, so no word has to be read.
    ImageReader reader(image, payloadOffset, payloadSize, chunk);
    if (!reader.Failed()) return true;
    if (error != nullptr) *error = reader.Error();
    return false;
}

bool Effects_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "FEDS", error);
}

