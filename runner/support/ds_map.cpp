/*
 * Stores key and value pairs in a chained hash table and offers the result as maps, both directly
 * and through numbered slots. A lookup hashes the key with CRC32 and confirms candidates with
 * DsValue_Compare; an insert takes a node from the table and then fills in its key and value. The
 * table starts as one small ordered array and is spread into buckets when that array is full. The
 * table knows nothing of references, so the map releases keys and values before it gives nodes
 * back. The collector proxy must exist before a managed value is stored. Access by index goes
 * through the shared tables under the lock.
 */
#include "support/ds_map.h"

#include <algorithm>
#include <cstdarg>

#include "code/crc32.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "support/ds_registry.h"

// ---- CHash ------------------------------------------------------------------------------

static int32_t ClampBuckets(int32_t bucketCount) {
    // The lower bound matters because an empty buckets_ means the small form: with 0 buckets,
    // Spread would leave the table looking small with its order array emptied.
    return std::clamp(bucketCount, 1, DS_MAP_MAX_BUCKETS);
}

CHash::CHash(int32_t bucketCount) : mask(bucketCount - 1), bucketCount_(bucketCount) {}

CHash::~CHash() {
    Release();
}

// Frees the chunks from newest to oldest and makes the inline nodes available again. The free list
// is dropped as well, since its nodes may lie in the freed chunks. Neither count nor the buckets
// are touched here; Clear sees to those.
void CHash::Release() {
    while (chunks_ != nullptr) {
        Chunk* previous = chunks_->previous;
        MemoryManager::Free(chunks_);
        chunks_ = previous;
    }
    ResetOrder();
    carve_ = inlineNodes_;
    carveSize_ = kInlineNodes;
    carveUsed_ = 0;
    nextChunk_ = 2 * kInlineNodes;
    freeNodes_ = nullptr;
}

void CHash::AddChunk(size_t n) {
    // CHashNode is plain data: the block needs no construction.
    DsPoolAllocator<Chunk> allocator;
    // The block is counted in Chunk units: one for the header, then the nodes' bytes rounded up.
    // If a node took 40 bytes and a Chunk 16, 3 nodes would need 120 bytes, so (120 + 15) / 16 = 8
    // units and 9 with the header.
    Chunk* chunk = allocator.allocate(1 + (n * sizeof(CHashNode) + sizeof(Chunk) - 1) / sizeof(Chunk));
    chunk->previous = chunks_;
    chunks_ = chunk;
    carve_ = chunk->Nodes();
    carveSize_ = n;
    carveUsed_ = 0;
    nextChunk_ = std::min(n * 2, kMaxChunk);
}

// Goes straight to kSmallLimit, so the array grows once at most before the table is spread. Just
// the pointers are copied; the nodes stay where they are.
void CHash::GrowOrder() {
    DsPoolAllocator<CHashNode*> allocator;
    CHashNode** grown = allocator.allocate(kSmallLimit);
    std::copy(order_, order_ + orderCount_, grown);
    if (order_ != inlineOrder_) MemoryManager::Free(order_);
    order_ = grown;
    orderCapacity_ = kSmallLimit;
}

CHashNode* CHash::InsertSlow(uint32_t hash) {
    // Spreading comes before the new node is made, so that node goes directly to its bucket.
    // Removals do not undo it: the table stays in buckets until Clear.
    if (buckets_.empty() && orderCount_ == kSmallLimit) Spread();
    CHashNode* made = NewNode();
    made->hash = hash;
    ++count;
    if (!buckets_.empty()) {
        buckets_[BucketOf(*made)].push_back(made);
        return made;
    }
    if (orderCount_ == orderCapacity_) GrowOrder();
    PlaceInOrder(made);
    return made;
}

void CHash::Reserve(int32_t n) {
    // Acts only on a table that has used no node yet. The signed comparison also turns away a
    // negative n, and it keeps the subtraction below from wrapping.
    if (n <= static_cast<int32_t>(kInlineNodes) || chunks_ != nullptr || carveUsed_ != 0 || count != 0)
        return;
    // The chunk made once the table's own nodes are used up holds the rest; later chunks
    // (when more come) double from there.
    nextChunk_ = std::min(static_cast<size_t>(n), static_cast<size_t>(DS_MAP_MAX_BUCKETS)) - kInlineNodes;
}

// Nodes keep their addresses when the table changes form, so an entry pointer handed out earlier
// still points at its entry.
void CHash::Spread() {
    buckets_.resize(static_cast<size_t>(bucketCount_));
    // The small order is iteration order, so appending keeps each bucket's order.
    for (uint32_t i = 0; i < orderCount_; ++i) buckets_[BucketOf(*order_[i])].push_back(order_[i]);
    ResetOrder();
}

void CHash::ResetOrder() {
    if (order_ != inlineOrder_) MemoryManager::Free(order_);
    order_ = inlineOrder_;
    orderCapacity_ = kInlineNodes;
    orderCount_ = 0;
}

// The caller must have released the key and value already, as Delete does. The remaining nodes
// keep their order in both forms, and a node that is not found changes nothing.
void CHash::Remove(CHashNode* node) {
    if (buckets_.empty()) {
        CHashNode** end = order_ + orderCount_;
        CHashNode** at = std::find(order_, end, node);
        if (at == end) return;
        std::copy(at + 1, end, at);
        --orderCount_;
    } else {
        auto& nodes = buckets_[BucketOf(*node)];
        auto at = std::find(nodes.begin(), nodes.end(), node);
        if (at == nodes.end()) return;
        nodes.erase(at);
    }
    // A free node's key holds the link to the next free one, which would overwrite a reference
    // still kept there.
    node->entry.key.ptr = freeNodes_;
    freeNodes_ = node;
    --count;
}

// Returns the table to its small form with the same bucket count. References in the entries are
// not released here, so the map does that first.
void CHash::Clear() {
    if (!buckets_.empty()) {
        buckets_.clear();
        buckets_.shrink_to_fit();
    }
    Release();
    count = 0;
}

CHashNode* CHash::Last() const {
    if (buckets_.empty()) return orderCount_ == 0 ? nullptr : order_[orderCount_ - 1];
    // Buckets can be empty after removals, so the walk goes back to the last one that holds a
    // node.
    for (auto bucket = buckets_.rbegin(); bucket != buckets_.rend(); ++bucket) {
        if (!bucket->empty()) return bucket->back();
    }
    return nullptr;
}

// ---- CDS_Map ----------------------------------------------------------------------------

// The table's own nodes make the record large; it must still be one element of the
// allocator's 512-byte pool (past that it would take a far larger element).
static_assert(sizeof(CDS_Map) <= 512, "a map record fits the allocator's 512-byte pool");

CDS_Map::CDS_Map() : hash_(DS_MAP_DEFAULT_BUCKETS) {
    CRC32_InitTable();
}

CDS_Map::CDS_Map(int32_t bucketCount) : hash_(ClampBuckets(bucketCount)) {
    CRC32_InitTable();
}

CDS_Map::~CDS_Map() {
    Clear();
    DsProxy_Detach(&proxy_);
}

// Keys are marked as well as values, since an array or object can be a key too.
void CDS_Map::MarkEntries(void* map) {
    static_cast<CDS_Map*>(map)->ForEach([](CDS_MapEntry* entry) {
        GC_MarkValue(&entry->key);
        GC_MarkValue(&entry->value);
    });
}

// Keys that should find each other must give the same bytes here. A kind without a case of its own
// is hashed as the double it reads as, so one that reads as 5 hashes like the real 5.
uint32_t CDS_Map::HashKey(const RValue* key) {
    switch (Value_Kind(key)) {
        case VALUE_NUMBER:
            return CRC32_Update(&key->real, sizeof(double));
        case VALUE_STRING:
            return CRC32_String(key->str != nullptr ? key->str->text : nullptr);
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return CRC32_Update(&key->i64, sizeof(int64_t));
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        default: {
            const double number = Value_GetReal(key);
            return CRC32_Update(&number, sizeof(double));
        }
    }
}

CHashNode* CDS_Map::Locate(const RValue* key) const {
    return Locate(key, HashKey(key));
}

CHashNode* CDS_Map::Locate(const RValue* key, uint32_t hash) const {
    return hash_.Find(hash,
                      [&](const CHashNode* node) { return DsValue_Compare(&node->entry.key, key) == 0; });
}

CDS_MapEntry* CDS_Map::FindValue(const RValue* key) {
    CHashNode* node = Locate(key);
    return node != nullptr ? &node->entry : nullptr;
}

// Does not look for an equal key: callers must know that it is absent. The proxy must be made
// beforehand, because the store scope takes proxy_ as it is on entry.
void CDS_Map::InsertCopy(uint32_t hash, const RValue* key, const RValue* value) {
    DsStoreScope scope(proxy_);
    CHashNode* node = hash_.Insert(hash);
    DsValue_Store(&node->entry.key, key);
    DsValue_Store(&node->entry.value, value);
}

// An existing key wins: adding "a" with 1 and then "a" with 2 returns false the second time and
// leaves 1 stored.
bool CDS_Map::Add(const RValue* key, const RValue* value) {
    const uint32_t hash = HashKey(key);
    if (Locate(key, hash) != nullptr) return false;
    DsProxy_Ensure(&proxy_, DS_KIND_MAP, this, MarkEntries, key, value);
    InsertCopy(hash, key, value);
    return true;
}

bool CDS_Map::AddTaken(RValue* key, RValue* value) {
    return AddTaken(key, value, HashKey(key));
}

// On false the key and value still belong to the caller; on true the map has taken them over. The
// hash must be HashKey of this key.
bool CDS_Map::AddTaken(RValue* key, RValue* value, uint32_t hash) {
    // Objects and arrays take their references with the collector's barrier: copy those.
    if (DsValue_IsManaged(key) || DsValue_IsManaged(value)) {
        if (!Add(key, value)) return false;
        DsValue_Release(key);
        DsValue_Release(value);
        return true;
    }
    if (Locate(key, hash) != nullptr) return false;
    CHashNode* node = hash_.Insert(hash);
    Value_MoveInto(&node->entry.key, key);
    Value_MoveInto(&node->entry.value, value);
    return true;
}

// Skips the lookup, so the caller must be sure that the key is absent; otherwise the map would
// hold it twice.
void CDS_Map::AddTakenAbsent(RValue* key, RValue* value, uint32_t hash) {
    if (DsValue_IsManaged(key) || DsValue_IsManaged(value)) {
        DsProxy_Ensure(&proxy_, DS_KIND_MAP, this, MarkEntries, key, value);
        InsertCopy(hash, key, value);
        DsValue_Release(key);
        DsValue_Release(value);
        return;
    }
    CHashNode* node = hash_.Insert(hash);
    Value_MoveInto(&node->entry.key, key);
    Value_MoveInto(&node->entry.value, value);
}

// A text that is not null takes precedence, and real is then ignored.
bool CDS_Map::AddValue(const char* keyText, double real, const char* valueText) {
    LocalValue key;
    LocalValue value;
    Value_InitString(&key.value, keyText);
    if (valueText != nullptr) {
        Value_InitString(&value.value, valueText);
    } else {
        Value_InitReal(&value.value, real);
    }
    return Add(&key.value, &value.value);
}

// Key kinds a map refuses in Set: vec3, vec4, vec44, accessor, null, iterator, above 15.
static bool IsRefusedKeyKind(uint32_t kind) {
    if (kind > VALUE_REF) return true;
    switch (kind) {
        case VALUE_VEC3:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
        case VALUE_NULL:
        case VALUE_ITERATOR:
            return true;
        default:
            return false;
    }
}

// Overwrites a stored value with a copy of source (copy taken before the release, since the
// slot may hold the last reference to what source refers to).
static void Overwrite(RValue* slot, const RValue* source) {
    RValue copy;
    DsValue_Store(&copy, source);
    Value_Destroy(slot);
    *slot = copy;
}

bool CDS_Map::Set(const RValue* key, const RValue* value, RValue* old) {
    // Set alone checks the key's kind; Add and Replace do not. A refused key leaves both the map
    // and old unchanged.
    if (IsRefusedKeyKind(Value_Kind(key))) {
        Runtime_Error("Illegal key type for ds_map");
        return false;
    }
    CDS_MapEntry* entry = FindValue(key);
    // Both paths below open a store scope on proxy_, so the proxy has to be settled before they
    // part.
    DsProxy_Ensure(&proxy_, DS_KIND_MAP, this, MarkEntries, key, value);
    if (old != nullptr) {
        RValue previous;
        // For a new key, old receives a copy of the value being stored, as there is no earlier
        // one. The copy is made before old is destroyed, so old must hold an initialised value on
        // entry.
        Value_Copy(&previous, entry != nullptr ? &entry->value : value);
        Value_Destroy(old);
        *old = previous;
    }
    if (entry == nullptr) {
        InsertCopy(HashKey(key), key, value);
        return true;
    }
    DsStoreScope scope(proxy_);
    // The stored key is replaced too, so a key that compares equal but carries other marks takes
    // its place. Replace keeps the stored key.
    Overwrite(&entry->key, key);
    Overwrite(&entry->value, value);
    return true;
}

// The result tells whether the key was there: false means that the pair was added instead.
bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    CDS_MapEntry* entry = FindValue(key);
    if (entry == nullptr) {
        Add(key, value);
        return false;
    }
    DsProxy_Ensure(&proxy_, DS_KIND_MAP, this, MarkEntries, value);
    DsStoreScope scope(proxy_);
    Overwrite(&entry->value, value);
    return true;
}

void CDS_Map::Delete(const RValue* key) {
    CHashNode* node = Locate(key);
    if (node == nullptr) return;
    // Release comes before Remove, which reuses the key's field as a free-list link.
    DsValue_Release(&node->entry.key);
    DsValue_Release(&node->entry.value);
    hash_.Remove(node);
}

CDS_MapEntry* CDS_Map::FindFirst() {
    CDS_MapEntry* first = nullptr;
    hash_.Visit([&](CHashNode* node) {
        first = &node->entry;
        // Returning true ends the visit, so the first node reached is the one kept.
        return true;
    });
    return first;
}

CDS_MapEntry* CDS_Map::FindLast() {
    CHashNode* last = hash_.Last();
    return last != nullptr ? &last->entry : nullptr;
}

// Compares the given key with a stored one, the stored key's marks ignored.
static bool KeyMatches(const RValue* given, const RValue* stored) {
    // A bit copy that takes no reference, so there is nothing to release and the stored marks stay
    // intact.
    RValue plain = *stored;
    plain.kind &= VALUE_KIND_MASK;
    return DsValue_Compare(given, &plain) == 0;
}

// Walks the entries from the start, so stepping through a whole map this way takes quadratic time.
// Null comes back both for the last key and for one that is not in the map.
CDS_MapEntry* CDS_Map::FindNext(const RValue* key) {
    bool found = false;
    CDS_MapEntry* next = nullptr;
    hash_.Visit([&](CHashNode* node) {
        if (found) {
            next = &node->entry;
            return true;
        }
        found = KeyMatches(key, &node->entry.key);
        return false;
    });
    return next;
}

CDS_MapEntry* CDS_Map::FindPrevious(const RValue* key) {
    CDS_MapEntry* previous = nullptr;
    CDS_MapEntry* result = nullptr;
    hash_.Visit([&](CHashNode* node) {
        if (KeyMatches(key, &node->entry.key)) {
            // Still null when the match is the first entry, which gives the same answer as an
            // absent key.
            result = previous;
            return true;
        }
        previous = &node->entry;
        return false;
    });
    return result;
}

// Unlike Clear, this runs no cascade, takes no lock and keeps the proxy, which Copy goes on using.
void CDS_Map::ReleaseAll() {
    ForEach([](CDS_MapEntry* entry) {
        DsValue_Release(&entry->key);
        DsValue_Release(&entry->value);
    });
    hash_.Clear();
}

void CDS_Map::Clear() {
    DsMutexGuard hold;
    DsCascade cascade;
    clearing = true;
    // Nothing reads an entry between its release and the freeing of the nodes below (the
    // cascade skips a map that is clearing), so released keys are not reset one by one.
    ForEach([](CDS_MapEntry* entry) {
        // Values alone go through the cascade; a key is simply destroyed.
        DsCascade_Release(&entry->value);
        Value_Destroy(&entry->key);
    });
    hash_.Clear();
    // Finish runs with the table already empty and clearing still set, so a nested structure that
    // leads back here finds no entries to release again.
    cascade.Finish();
    clearing = false;
    DsProxy_Detach(&proxy_);
}

void CDS_Map::Copy(const CDS_Map* source) {
    // A null source leaves the map as it is, with its entries kept.
    if (source == this || source == nullptr) return;
    ReleaseAll();
    // Made before the first InsertCopy, whose store scope needs it. This map keeps its own bucket
    // count, so its entries may come in another order than the source's.
    if (source->proxy_ != nullptr && proxy_ == nullptr) {
        proxy_ = new DS_GCProxy(DS_KIND_MAP, this, MarkEntries);
    }
    // The stored hash is HashKey of the key, and a copy of the key hashes alike.
    source->hash_.Visit([&](CHashNode* node) {
        InsertCopy(node->hash, &node->entry.key, &node->entry.value);
        DsCascade_NoteShared(&node->entry.value);
        return false;
    });
}

// ---- Services -----------------------------------------------------------------------------

int32_t CreateDsMap(int count, ...) {
    auto map = std::make_unique<CDS_Map>();
    va_list triples;
    va_start(triples, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(triples, const char*);
        const double real = va_arg(triples, double);
        const char* text = va_arg(triples, const char*);
        map->AddValue(key, real, text);
    }
    va_end(triples);
    // The map is filled before the lock is taken, as no other thread can reach it yet. Reserving
    // the slot and storing into it share one hold, so the slot cannot be taken in between.
    DsMutexGuard hold;
    const int32_t index = DsMap_ReserveSlot();
    DsTables_Maps().Store(index, std::move(map));
    return index;
}

// The lock covers the lookup only. A caller that needs the map to stay alive while using the
// pointer must hold the lock around both, as AddChecked does.
CDS_Map* DsMap_Get(int32_t index) {
    DsMutexGuard hold;
    return DsTables_Maps().Get(index);
}

// Looks the map up and adds under one hold of the lock, so the map cannot be destroyed
// between the two.
static bool AddChecked(int32_t index, const char* key, const RValue* value) {
    if (key == nullptr) return false;
    DsMutexGuard hold;
    CDS_Map* map = DsTables_Maps().Get(index);
    if (map == nullptr) return false;
    LocalValue keyValue;
    Value_InitString(&keyValue.value, key);
    // The result of Add is not passed on: true from this function means that the map exists, even
    // when the key was already there and kept its value.
    map->Add(&keyValue.value, value);
    return true;
}

bool DsMap_AddBoolChecked(int32_t index, const char* key, bool flag) {
    RValue value{};
    Value_InitBool(&value, flag);
    return AddChecked(index, key, &value);
}

bool DsMap_AddRealChecked(int32_t index, const char* key, double real) {
    RValue value{};
    Value_InitReal(&value, real);
    return AddChecked(index, key, &value);
}

bool DsMap_AddStringChecked(int32_t index, const char* key, const char* text) {
    // A string holds a reference, so it sits in a LocalValue; the bool and the real above hold
    // none and can be plain records.
    LocalValue value;
    Value_InitString(&value.value, text);
    return AddChecked(index, key, &value.value);
}

bool DsMap_AddBool(int32_t index, const char* key, bool flag) {
    return DsMap_AddBoolChecked(index, key, flag);
}
