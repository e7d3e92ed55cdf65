/*
 * Builds the bodies of the debugger's data commands, taking arguments from a DebugReader and
 * writing answers to a DebugWriter. Debug_ReadCommand picks the function. Commands that take a
 * list check the claimed count against the bytes left, write it back and then answer entry by
 * entry. Data structures pass through WriteStructure to a writer for their kind, which sends a
 * window of the contents. Errors are flagged on the reader or writer, not returned, so the caller
 * must test both before sending. Some requests also change state: status empties the collected
 * samples, and an element write alters the game's data.
 */
#include "debug/debug_readouts.h"

#include <algorithm>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/array.h"
#include "code/console.h"
#include "code/value_cell_pool.h"
#include "debug/debug_eval.h"
#include "debug/debug_messages.h"
#include "debug/debug_serialise.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "option/header.h"
#include "platform/memory_stats.h"
#include "run/frame_loop.h"
#include "sprite/texture_table.h"
#include "support/ds_common.h"
#include "support/ds_grid.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"

namespace {

// Written where a size would stand when the requested structure or buffer cannot be shown.
constexpr uint32_t kReadoutNone = 0xFFFFFFFFu;
constexpr int32_t kPageBytes = 1024;
// The largest grid sent whole: 20 x 20 is exactly 400 cells and goes out, 21 x 20 does not.
constexpr int32_t kGridAllCells = 400;

// These numbers travel in requests and replies and also select the case in SetElement, so they
// must stay as they are.
enum DsKind : uint32_t { DS_LIST = 0, DS_MAP = 1, DS_STACK = 2, DS_QUEUE = 3, DS_PRIORITY = 4, DS_GRID = 5 };

void WriteHeapFigures(DebugWriter& out) {
    int64_t used = 0;
    int64_t pooled = 0;
    int64_t peak = 0;
    Debug_GetMemoryUsage(&used, &pooled, &peak);
    // Takes the debugger's own memory, the reply buffer and any capture, out of the figure. With
    // 1,000,000 bytes used, a 131,072-byte buffer and no capture, 868,928 is sent.
    int64_t heap = used - out.Buffer()->size - (Debug_HasCapture() ? DEBUG_CAPTURE_SIZE : 0);
    // A negative difference would turn into a huge number in the unsigned cast, so it is sent as
    // 0.
    out.U32(static_cast<uint32_t>(std::max<int64_t>(heap, 0)));
    out.U64(static_cast<uint64_t>(pooled));
}

// Newer runtimes get each sample and the current FPS, older ones a single average: a sum of 180
// over 3 samples gives 60. Both forms clear what they sent, so a status covers the time since the
// previous one.
void WriteFrameRate(DebugWriter& out) {
    DebugFrameRate& rate = Debug_FrameRate();
    if (Header_IsNewerRuntime()) {
        out.U32(static_cast<uint32_t>(rate.count));
        for (int32_t i = 0; i < rate.count; ++i) out.F32(rate.samples[i]);
        out.S32(g_FPS);
        rate.count = 0;
    } else {
        out.S32(rate.sumCount > 0 ? static_cast<int32_t>(rate.sum / rate.sumCount) : 0);
        rate.sum = 0.0;
        rate.sumCount = 0;
    }
}

void WriteMessages(DebugWriter& out) {
    const std::vector<DebugMessage>& messages = Debug_GetMessages();
    out.U16(static_cast<uint16_t>(messages.size()));
    for (const DebugMessage& m : messages) {
        out.U16(static_cast<uint16_t>(m.type));
        out.Text(m.text.c_str());
    }
    // Clearing after the write means a message is reported in one status only.
    Debug_ClearMessages();
}

void ReadStatus(DebugWriter& out, DebugReader& in) {
    const uint32_t echo = in.U32();
    const int32_t flags = in.S32();
    // Tested before anything is written or switched, so a short request leaves the samples,
    // messages and profiler untouched.
    if (in.Failed()) return;
    out.U32(g_DebuggerPause ? 1 : 0);
    out.U32(echo);
    WriteFrameRate(out);
    WriteHeapFigures(out);
    if (Header_IsNewerRuntime()) WriteMessages(out);
    Debug_WriteConsoleText(out);
    // Bit 0 turns the profiler on, while bit 1 turns the timing wait off. Flags of 3 do both, and
    // flags of 0 undo both.
    Profiler::Enable((flags & 1) != 0);
    g_TimingWaitEnabled = (flags & 2) == 0;
    // When the profiler has nothing to write, a zero word takes its place so the reply keeps its
    // layout.
    if (!Profiler::WriteToBuffer(out.Buffer())) out.S32(0);
}

void ReadInstances(DebugWriter& out, DebugReader& in) {
    const uint32_t n = in.U32();
    // Refuses a count the payload cannot back before looping: 1,000 ids need 4,000 bytes. The same
    // test opens the other list commands.
    if (!in.CanHold(n, 4)) return in.Fail();
    out.U32(n);
    for (uint32_t i = 0; i < n && out.Ok(); ++i) {
        const auto id = static_cast<int32_t>(in.U32());
        out.U32(static_cast<uint32_t>(id));
        CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
        // Tells the debugger whether instance data follows. An unknown or negative id gets 0 and
        // nothing more.
        out.U32(instance != nullptr ? 1 : 0);
        if (instance != nullptr) Debug_WriteInstance(out, instance);
    }
}

void ReadStructs(DebugWriter& out, DebugReader& in) {
    const uint32_t n = in.U32();
    if (!in.CanHold(n, 8)) return in.Fail();
    out.U32(n);
    for (uint32_t i = 0; i < n && out.Ok(); ++i) {
        const uint64_t address = in.U64();
        out.U64(address);
        // The number from the request is looked up, not cast to a pointer, so an object that is
        // gone yields 0 instead of a read through a stale address.
        QBObjectBase* object = Debug_FindObject(address);
        out.U32(object != nullptr ? 1 : 0);
        if (object != nullptr) Debug_WriteObjectMembers(out, object);
    }
}

void ReadWatches(DebugWriter& out, DebugReader& in) {
    const uint32_t n = in.U32();
    // Four bytes is only the least an entry can take, as the expression after its id varies in
    // length. The loop therefore also tests the reader each time.
    if (!in.CanHold(n, 4)) return in.Fail();
    out.U32(n);
    for (uint32_t i = 0; i < n && !in.Failed() && out.Ok(); ++i) {
        out.U32(in.U32());
        RValue result{};
        // Gives the evaluation a valid value to start from, so there is something to write and
        // destroy even if it sets no result.
        Value_InitUndefined(&result);
        Debug_EvaluateBlob(in, false, &result);
        Debug_WriteValue(out, &result);
        Value_Destroy(&result);
    }
}

void ReadState(DebugWriter& out, DebugReader& in) {
    const int32_t flags = in.S32();
    if (in.Failed()) return;
    // The first word tells the debugger which of the two layouts follows. Heap figures are part of
    // the paused one only.
    out.U32(g_DebuggerPause ? 1 : 0);
    if (g_DebuggerPause) {
        WriteHeapFigures(out);
        Debug_WriteState(out, flags);
    } else {
        Debug_WriteIdleState(out, flags);
    }
}

void ReadArrays(DebugWriter& out, DebugReader& in) {
    const uint32_t n = in.U32();
    if (!in.CanHold(n, 12)) return in.Fail();
    out.U32(n);
    for (uint32_t i = 0; i < n && out.Ok(); ++i) {
        const uint64_t address = in.U64();
        // Consumed so that the next entry's address is read from the right offset; an entry is 8 +
        // 4 bytes.
        in.S32();
        QBObjectBase* object = Debug_FindObject(address);
        // The kind is checked before the cast, since an address may belong to an object that is
        // not an array.
        const auto* array = object != nullptr && object->objectKind == OBJECT_KIND_ARRAY
                                ? static_cast<RefDynamicArrayOfRValue*>(object)
                                : nullptr;
        // An address that is not a live array is answered like an empty one, with length 0.
        const int32_t length = array != nullptr && array->elements != nullptr ? array->length : 0;
        out.U64(address);
        out.U32(static_cast<uint32_t>(length));
        out.U32(0);
        out.U32(static_cast<uint32_t>(length));
        for (int32_t e = 0; e < length && out.Ok(); ++e) Debug_WriteValue(out, &array->elements[e]);
    }
}

// The size and count go out first through Debug_WriteRange. A negative start asks for the whole
// list, so reading then begins at element 0.
void WriteList(DebugWriter& out, CDS_List* list, int32_t start) {
    const int32_t n = Debug_WriteRange(out, list->GetCount(), start);
    const int32_t from = std::max(start, 0);
    for (int32_t i = 0; i < n; ++i) {
        const RValue* v = list->GetValue(from + i);
        if (v == nullptr) break;
        Debug_WriteValue(out, v);
    }
}

void WriteMap(DebugWriter& out, CDS_Map* map, int32_t start) {
    // Held from the count to the end of the walk, so both see the same entries.
    DsMutexGuard lock;
    const int32_t size = map->GetCount();
    const int32_t n = Debug_WriteRange(out, size, start);
    const int32_t from = std::max(start, 0);
    int32_t index = 0;
    int32_t written = 0;
    map->ForEach([&](CDS_MapEntry* entry) {
        // Maps have no positions of their own, so entries are numbered in the order of the walk.
        // With start 100, the first 100 are passed over and up to 50 are written. Entries after
        // the window are visited but ignored.
        if (index++ < from || written >= n) return;
        Debug_WriteValue(out, &entry->key);
        Debug_WriteValue(out, &entry->value);
        ++written;
    });
    // The count was already sent, so each promised entry that the walk did not deliver is logged.
    for (; written < n; ++written)
        DebugConsole_Printf("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, n);
}

void WriteStack(DebugWriter& out, CDS_Stack* stack, int32_t start) {
    const int32_t count = stack->GetCount();
    const int32_t n = Debug_WriteRange(out, count, start);
    const int32_t from = std::max(start, 0);
    for (int32_t i = 0; i < n; ++i) {
        // Slots run from the bottom up, but the debugger gets the top first. With 5 values and
        // start 1, the first slot read is 3.
        const RValue* v = stack->Slot(count - 1 - from - i);
        if (v == nullptr) break;
        Debug_WriteValue(out, v);
    }
}

void WriteQueue(DebugWriter& out, CDS_Queue* queue, int32_t start) {
    const int32_t n = Debug_WriteRange(out, queue->Size(), start);
    // Positions are counted from the queue's head, not from slot 0: head 3 and start 2 begin at
    // slot 5.
    const int32_t from = queue->GetHead() + std::max(start, 0);
    for (int32_t i = 0; i < n; ++i) {
        const RValue* v = queue->Slot(from + i);
        if (v == nullptr) break;
        Debug_WriteValue(out, v);
    }
}

void WritePriority(DebugWriter& out, CDS_Priority* queue, int32_t start) {
    const int32_t n = Debug_WriteRange(out, queue->GetCount(), start);
    const int32_t from = std::max(start, 0);
    for (int32_t i = 0; i < n; ++i) {
        const RValue* v = queue->ValueAt(from + i);
        const RValue* p = queue->PriorityAt(from + i);
        if (v == nullptr || p == nullptr) break;
        Debug_WriteValue(out, v);
        // Each value is followed by its priority as a real. A priority that is neither a number
        // nor a bool is sent as 0.
        out.F64(Value_Kind(p) == VALUE_NUMBER || Value_Kind(p) == VALUE_BOOL ? p->real : 0.0);
    }
}

// Sends a grid by columns, so start names a column here instead of an element. A negative start
// asks for the whole grid, and a column past the width yields none.
void WriteGrid(DebugWriter& out, CDS_Grid* grid, int32_t start) {
    const int32_t width = grid->GetWidth();
    const int32_t height = grid->GetHeight();
    int32_t first = 0;
    int32_t columns = 0;
    if (start < 0) {
        // The product is taken in 64 bits because 100,000 x 100,000 cells would overflow 32.
        columns = static_cast<int64_t>(width) * height <= kGridAllCells ? width : 0;
    } else if (start < width) {
        first = start;
        columns = 1;
    }
    out.U32(static_cast<uint32_t>(width));
    out.U32(static_cast<uint32_t>(height));
    out.U32(static_cast<uint32_t>(columns));
    // x is the outer loop, so the values of one column arrive together from top to bottom.
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < height; ++y) Debug_WriteValue(out, grid->Cell(x, y));
}

// A structure that is found returns from its case. An unknown kind or a missing index breaks out
// to the marker at the end.
void WriteStructure(DebugWriter& out, uint32_t kind, int32_t index, int32_t start) {
    switch (kind) {
        case DS_LIST:
            if (CDS_List* list = DsList_Find(index)) return WriteList(out, list, start);
            break;
        case DS_MAP:
            if (CDS_Map* map = DsMap_Find(index)) return WriteMap(out, map, start);
            break;
        case DS_STACK:
            if (CDS_Stack* stack = DsStack_Find(index)) return WriteStack(out, stack, start);
            break;
        case DS_QUEUE:
            if (CDS_Queue* queue = DsQueue_Find(index)) return WriteQueue(out, queue, start);
            break;
        case DS_PRIORITY:
            if (CDS_Priority* queue = DsTables_Priorities().Get(index))
                return WritePriority(out, queue, start);
            break;
        case DS_GRID:
            if (CDS_Grid* grid = DsGrid_Find(index)) return WriteGrid(out, grid, start);
            break;
        default:
            break;
    }
    out.U32(kReadoutNone);
}

void ReadDataStructures(DebugWriter& out, DebugReader& in) {
    const uint32_t n = in.U32();
    if (!in.CanHold(n, 12)) return in.Fail();
    out.U32(n);
    for (uint32_t i = 0; i < n && out.Ok(); ++i) {
        const uint32_t kind = in.U32();
        const auto index = static_cast<int32_t>(in.U32());
        const int32_t start = in.S32();
        out.U32(kind);
        out.U32(static_cast<uint32_t>(index));
        // A negative start is echoed as 0, the position where the contents then begin.
        out.U32(static_cast<uint32_t>(std::max(start, 0)));
        WriteStructure(out, kind, index, start);
    }
}

void ReadBuffers(DebugWriter& out, DebugReader& in) {
    const int32_t n = in.S32();
    if (n < 0 || !in.CanHold(static_cast<uint32_t>(n), 8)) return in.Fail();
    out.U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n && out.Ok(); ++i) {
        const int32_t index = in.S32();
        const uint32_t page = in.U32();
        out.U32(static_cast<uint32_t>(index));
        IBuffer* buffer = Buffer_Get(index);
        // The reply buffer is itself refused, as copying it into itself could move its memory in
        // the middle of the copy.
        if (buffer == nullptr || buffer == out.Buffer()) {
            out.U32(kReadoutNone);
            continue;
        }
        const int64_t size = buffer->size;
        // Computed in 64 bits: page 4,194,304 alone would already reach 2^32 bytes.
        int64_t start = int64_t{page} * kPageBytes;
        // A page past the end is replaced by the last one that holds data. For 2,500 bytes, page 9
        // becomes start 2,048 with 452 bytes. For exactly 2,048 bytes the last page starts at
        // 1,024, not at the empty end.
        if (start >= size) start = size > 0 ? ((size - 1) / kPageBytes) * kPageBytes : 0;
        const int64_t count = std::clamp<int64_t>(size - start, 0, kPageBytes);
        out.U32(static_cast<uint32_t>(size));
        out.U32(buffer->type);
        out.U32(static_cast<uint32_t>(buffer->alignment));
        out.U32(static_cast<uint32_t>(buffer->position));
        out.U32(static_cast<uint32_t>(start));
        out.U32(static_cast<uint32_t>(count));
        if (count > 0) out.Raw(buffer->data + start, static_cast<size_t>(count));
    }
}

// Command 17's value: a text for kind 1, a bool for kind 13, a real otherwise.
void ReadElementValue(DebugReader& in, RValue* value) {
    // The kind decides how many bytes follow, so it has to be read first.
    const uint32_t kind = in.U32();
    if (kind == VALUE_STRING) {
        const std::string text = in.Text();
        Value_InitString(value, text.c_str());
    } else if (kind == VALUE_BOOL) {
        // A bool arrives as a real too, and anything but 0.0 is true.
        Value_InitBool(value, in.F64() != 0.0);
    } else {
        Value_InitReal(value, in.F64());
    }
}

// Stores one value and returns whether it was stored. What a means depends on the kind: an index
// in a list, a place in the walk of a map, a column in a grid (with b as the row), or a distance
// from a stack's top or a queue's head.
bool SetElement(uint32_t kind, int32_t index, int32_t a, int32_t b, const RValue* value) {
    switch (kind) {
        case DS_LIST: {
            CDS_List* list = DsList_Find(index);
            if (list == nullptr || a < 0 || a >= list->GetCount()) return false;
            list->Replace(a, value);
            return true;
        }
        case DS_MAP: {
            CDS_Map* map = DsMap_Find(index);
            if (map == nullptr || a < 0) return false;
            DsMutexGuard lock;
            int32_t at = 0;
            RValue key{};
            Value_InitUndefined(&key);
            bool found = false;
            // The key is copied out during the walk and the value replaced afterwards, so the map
            // is not changed while it is being iterated. For a = 2 the key of the third visited
            // entry is taken.
            map->ForEach([&](CDS_MapEntry* entry) {
                if (at++ == a) {
                    Value_Copy(&key, &entry->key);
                    found = true;
                }
            });
            if (found) map->Replace(&key, value);
            // The key started as undefined, so destroying it is valid whether or not an entry was
            // found.
            Value_Destroy(&key);
            return found;
        }
        case DS_GRID: {
            CDS_Grid* grid = DsGrid_Find(index);
            // The && chain tests that the grid exists and holds the cell before anything is set.
            return grid != nullptr && grid->Inside(a, b) && grid->Set(a, b, value);
        }
        case DS_STACK: {
            CDS_Stack* stack = DsStack_Find(index);
            return stack != nullptr && stack->ReplaceBelowTop(a, value);
        }
        case DS_QUEUE: {
            CDS_Queue* queue = DsQueue_Find(index);
            return queue != nullptr && queue->ReplaceAfterHead(a, value);
        }
        case DS_PRIORITY: {
            CDS_Priority* queue = DsTables_Priorities().Get(index);
            return queue != nullptr && queue->ReplaceValueAt(a, value);
        }
        default:
            return false;
    }
}

void ReadWriteElement(DebugWriter& out, DebugReader& in) {
    const uint32_t kind = in.U32();
    const auto index = static_cast<int32_t>(in.U32());
    const auto a = static_cast<int32_t>(in.U32());
    const auto b = static_cast<int32_t>(in.U32());
    RValue value{};
    ReadElementValue(in, &value);
    // The write happens only if the whole request could be read. A short one changes nothing and
    // adds no result word.
    if (!in.Failed()) out.U32(SetElement(kind, index, a, b, &value) ? 1 : 0);
    // Runs on both paths, because the value may hold a string even when the request was short.
    Value_Destroy(&value);
}

// The device texture of a surface or texture id, when the device holds it as RGBA8.
const DeviceTexture* ReadableTexture(int32_t id, bool isTexture, int32_t* textureId) {
    *textureId = isTexture ? id : (GR_Surface_Exists(id) ? GR_Surface_Get_Texture(id) : -1);
    const TextureEntry* entry = Texture_GetRecord(*textureId);
    const DeviceTexture* texture = entry != nullptr ? entry->deviceTexture : nullptr;
    // The size sent later assumes four bytes per pixel, so other formats and empty textures count
    // as unreadable.
    return texture != nullptr && texture->format == SURFACE_RGBA8UNORM && texture->width > 0 && texture->height > 0
               ? texture
               : nullptr;
}

void ReadSurfaces(DebugWriter& out, DebugReader& in) {
    const int32_t n = in.S32();
    if (n < 0 || !in.CanHold(static_cast<uint32_t>(n), 8)) return in.Fail();
    out.U32(static_cast<uint32_t>(n));
    VertexBuilder_Flush();  // what was drawn into them reaches the device first
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = in.S32();
        // A non-zero word means the id is a texture id, zero that it is a surface id.
        const bool isTexture = in.U32() != 0;
        int32_t textureId = -1;
        const DeviceTexture* texture = ReadableTexture(id, isTexture, &textureId);
        std::unique_ptr<uint8_t[]> pixels =
            texture != nullptr ? GR_Texture_ReadRect(texture, 0, 0, texture->width, texture->height) : nullptr;
        // An entry that cannot be read is a single -1, with no sizes or pixels after it.
        if (pixels == nullptr) {
            out.S32(-1);
            continue;
        }
        // Four bytes per pixel: 256 x 128 gives 131,072 bytes.
        const uint32_t bytes = static_cast<uint32_t>(texture->width) * static_cast<uint32_t>(texture->height) * 4u;
        out.S32(textureId);
        // For a texture request there is no surface to name, so -1 fills that word.
        out.S32(isTexture ? -1 : id);
        out.U32(static_cast<uint32_t>(texture->width));
        out.U32(static_cast<uint32_t>(texture->height));
        out.U32(bytes);
        out.Raw(pixels.get(), bytes);
    }
}

}  // namespace

// The pooled figure joins the allocator's free bytes with those of the value pool.
void Debug_GetMemoryUsage(int64_t* used, int64_t* pooled, int64_t* peak) {
    const MemoryStats stats = MemoryStats_Compute();
    *used = stats.used;
    *pooled = stats.free + static_cast<int64_t>(VarPool_GetBytes());
    *peak = stats.peak;
}

// Writes the total size and the number of elements that will follow, and returns that number for
// the caller's loop. The caller must then write as many elements as it announced.
int32_t Debug_WriteRange(DebugWriter& out, int32_t size, int32_t start) {
    int32_t n = 0;
    if (start < 0) {
        // A negative start means "all, if small": 50 elements are sent whole, while 51 send only
        // the size and a count of 0.
        n = size <= 50 ? size : 0;
    } else {
        const int64_t left = int64_t{size} - start;
        // Pages hold at most 50. With 120 elements, start 0 gives 50 and start 100 gives the
        // remaining 20.
        n = left < 51 ? static_cast<int32_t>(left) : 50;
    }
    out.U32(static_cast<uint32_t>(size));
    out.U32(static_cast<uint32_t>(n));
    return n;
}

// The numbers are those of DebugCommand. This runs for single requests and for each part of a
// batch, which is how 15 is reached here.
void Debug_ReadCommand(int32_t command, DebugWriter& out, DebugReader& in) {
    switch (command) {
        case 1:
            return ReadStatus(out, in);
        case 7:
            return ReadInstances(out, in);
        case 8:
            return ReadStructs(out, in);
        case 10:
            return ReadWatches(out, in);
        case 11:
            return ReadState(out, in);
        case 12:
            return ReadArrays(out, in);
        case 13:
            return ReadDataStructures(out, in);
        case 15:
            return out.S32(Debug_PickedInstance());
        case 16:
            return ReadBuffers(out, in);
        case 17:
            return ReadWriteElement(out, in);
        case 18:
            return ReadSurfaces(out, in);
        default:
            // Nothing is written for an unknown number, so in a batch only the number itself
            // appears in the reply.
            DebugConsole_Printf("Debug_ReadCommand: unknown command %d\n", command);
    }
}
