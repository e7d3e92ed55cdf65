/*
 * Walks the chunk list once in file order and stops at the first broken rule, leaving its message
 * in *error. On success *error is not written. The same header test serves the first chunk and the
 * search for a second one, so the two cannot disagree on what a header is.
 */
#include "loader/chunk_order.h"

bool Chunk_IsHeader(uint32_t id) {
    return id == Chunk_Id("GEN8") || id == Chunk_Id("GEN7") || id == Chunk_Id("GENL");
}

bool ChunkOrder_Check(const std::vector<ChunkInfo>& chunks, std::string* error) {
    if (chunks.empty() || !Chunk_IsHeader(chunks.front().id)) {
        *error = chunks.empty()
                     ? "GEN8: the file has no chunks"
                     : "GEN8: the first chunk is " + Chunk_Name(chunks.front().id) + ", not the header";
        return false;
    }
    bool texturePages = false;
    bool code = false;
    // Starts at 1: entry 0 has just been accepted as the header and would be refused as a second
    // one.
    for (size_t i = 1; i < chunks.size(); ++i) {
        const uint32_t id = chunks[i].id;
        if (Chunk_IsHeader(id)) {
            *error = Chunk_Name(id) + ": a second header chunk at offset " +
                     std::to_string(chunks[i].headerOffset);
            return false;
        }
        if (id == Chunk_Id("CODE")) {
            // One code table: the references and the compiled code are bound against it.
            if (code) {
                *error = "CODE: a second code chunk at offset " + std::to_string(chunks[i].headerOffset);
                return false;
            }
            code = true;
        }
        if (id == Chunk_Id("TPAG")) texturePages = true;
        // The flag covers only chunks already passed, so TXTR before TPAG fails; the search of the
        // whole list merely picks the message.
        if (id == Chunk_Id("TXTR") && !texturePages) {
            *error = DataFile_FindChunk(chunks, Chunk_Id("TPAG")) != nullptr
                         ? "TXTR: the texture pages come before their TPAG chunk"
                         : "TXTR: the file has texture pages but no TPAG chunk";
            return false;
        }
    }
    return true;
}
