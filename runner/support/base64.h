// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /, pad '=') into and out of caller buffers.
// Buffers, JSON, extensions and the WebSocket handshake use it. Neither direction ever
// writes past the size the caller gives.
#pragma once

// Encodes length bytes of data into out as 4 x ceil(length / 3) characters and, when
// there is room, a terminating zero. An out smaller than the encoded text raises the
// runtime error "base64_encode:: error too small a buffer ..." and writes nothing.
void base64_encode(const void* data, int length, char* out, int outSize);

// The number of bytes text decodes to (from its last group of four and its length).
int base64_decoded_length(const char* text);

// Decodes text into out, writing at most capacity bytes; decoding ends at the end of the
// text, a '=' or any character outside the alphabet. With terminate set, one byte of the
// capacity is kept for a terminating zero, written when there is room. Returns the number
// of decoded bytes stored (the zero not counted).
int base64_decode(const char* text, int capacity, unsigned char* out, bool terminate);
