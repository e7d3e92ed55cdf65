// The OBJT chunk reader: a count, then one entry offset per object index (0: no object at
// that index); each entry holds the object's fields, the physics block its data format
// version has, and its event table. Every offset and count is checked against the image:
// a damaged entry refuses the chunk ("damaged data file: OBJT: ...") and leaves the object
// table empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"

// The loader's reader: fills the object table from the chunk, for the header's format
// version, then links parents, inherits and expands handlers and adds the internal object.
bool OBJT_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// The same for data of formatVersion.
bool Object_LoadChunk(ImageSpan image, size_t payloadOffset, size_t payloadSize, int32_t formatVersion,
                      std::string* error);

// An event record (shared by object event tables and time-line moments): subtype, action
// count, first action record. Reads the subtype and the handler's code index (-1 without
// an action); the record and action offsets and the code index are checked. False (the
// reader holds the message) on a damaged record.
bool EventRecord_Read(ImageReader& reader, uint32_t record, const char* recordWhat, uint32_t* subtype,
                      int32_t* codeIndex);
