// The map data structure: a chained hash table of key/value entries behind the ds_map_*
// built-ins, and the maps the runner builds for asynchronous events (CreateDsMap) and
// other engine information. Keys and values are held as support/ds_common.h describes;
// only values may carry nested marks. The bucket count is fixed for the map's life, and
// iteration runs bucket by bucket, each bucket in insertion order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "code/value.h"
#include "platform/memory_manager.h"
#include "support/ds_common.h"

// The engine allocator as a standard allocator. Maps are made and freed by the thousand
// (a JSON text of records makes one per record); their small blocks come from the
// allocator's per-thread pools rather than the C run-time heap, which they would otherwise
// fill with freed fragments for the next large request to sweep up.
template <class T>
struct DsPoolAllocator {
    using value_type = T;
    DsPoolAllocator() = default;
    template <class U>
    DsPoolAllocator(const DsPoolAllocator<U>& /*other*/) {}
    // Storage for n values; std::bad_alloc when there is none.
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* block = MemoryManager::Alloc(n * sizeof(T), __FILE__, __LINE__, false);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t /*n*/) { MemoryManager::Free(block); }
    template <class U>
    bool operator==(const DsPoolAllocator<U>& /*other*/) const {
        return true;
    }
};

// Bucket counts a map may have: a requested count is clamped to [1, DS_MAP_MAX_BUCKETS],
// so a script number can neither leave a map without buckets nor ask for gigabytes.
constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 256;
constexpr int32_t DS_MAP_MAX_BUCKETS = 1 << 20;

struct CDS_MapEntry {
    RValue key;
    RValue value;
};

// One node of a bucket: the key's hash and the entry.
struct CHashNode {
    uint32_t hash;
    CDS_MapEntry entry;
};

// The chained table: conceptually buckets of nodes in insertion order, bucket = hash AND
// mask, iterated bucket by bucket. A small table keeps pointers to its nodes in one array
// already in that order (no bucket array is made for a map of a few keys, which is what
// most maps are); past kSmallLimit nodes the bucket array is made. Either way the order is
// the same, and node addresses never change while a node lives: the first kInlineNodes
// nodes (and the order of as many) live inside the table itself, later ones are carved from
// chunks the table owns (one allocation for many nodes), and a removed node's place is
// reused. So a map of a few keys, the common case, allocates nothing beyond its own record.
class CHash {
public:
    explicit CHash(int32_t bucketCount);
    ~CHash();
    // Node and order pointers point into the table itself: it is never copied or moved.
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    // Appends a node at the end of bucket hash AND mask: its hash set, its key and value
    // left for the caller to write (every caller stores both at once).
    CHashNode* Insert(uint32_t hash) {
        // Inline for the common case: a small table with room in its order and its chunk.
        if (buckets_.empty() && orderCount_ < orderCapacity_ && freeNodes_ == nullptr &&
            carveUsed_ < carveSize_) {
            CHashNode* made = &carve_[carveUsed_++];
            made->hash = hash;
            ++count;
            PlaceInOrder(made);
            return made;
        }
        return InsertSlow(hash);
    }
    // Sizes the table for n nodes when it has handed out none yet (otherwise nothing): the
    // nodes past its own then come from one chunk. The order of the nodes is as without it.
    void Reserve(int32_t n);
    // The first node of hash's bucket with that hash for which match(node) holds, or null.
    template <typename Match>
    CHashNode* Find(uint32_t hash, Match match) const {
        if (buckets_.empty()) {
            for (uint32_t i = 0; i < orderCount_; ++i) {
                CHashNode* node = order_[i];
                if (node->hash == hash && match(node)) return node;
            }
            return nullptr;
        }
        for (CHashNode* node : buckets_[hash & static_cast<uint32_t>(mask)]) {
            if (node->hash == hash && match(node)) return node;
        }
        return nullptr;
    }
    // Unlinks node and keeps its place for a later insert (the caller released its key and
    // value).
    void Remove(CHashNode* node);
    // Frees every node (keys and values must already be released).
    void Clear();
    // Calls visit(node) in iteration order until it returns true; true when it did.
    template <typename Visitor>
    bool Visit(Visitor visit) const {
        if (buckets_.empty()) {
            for (uint32_t i = 0; i < orderCount_; ++i) {
                if (visit(order_[i])) return true;
            }
            return false;
        }
        for (const auto& bucket : buckets_) {
            for (CHashNode* node : bucket) {
                if (visit(node)) return true;
            }
        }
        return false;
    }
    // The last node in iteration order, or null.
    CHashNode* Last() const;

    int32_t mask;
    int32_t count = 0;

private:
    static constexpr uint32_t kSmallLimit = 32;
    // Nodes (and order places) held inside the table; each chunk after them doubles, up to
    // kMaxChunk.
    static constexpr uint32_t kInlineNodes = 8;
    static constexpr size_t kMaxChunk = 1024;
    // The header of a chunk block; its nodes follow it.
    struct Chunk {
        Chunk* previous;  // the chunk made before this one, or null
        CHashNode* Nodes() { return reinterpret_cast<CHashNode*>(this + 1); }
    };
    static_assert(sizeof(Chunk) % alignof(CHashNode) == 0, "nodes follow the chunk header");

    size_t BucketOf(const CHashNode& node) const { return node.hash & static_cast<uint32_t>(mask); }
    // Insert when the small order or the chunk is full, a removed node's place is free, or
    // the table has its bucket array.
    CHashNode* InsertSlow(uint32_t hash);
    // Puts a new node into the small order (which has room): after every node of its
    // bucket and before the nodes of later buckets. Scanning from the end finds the place
    // at once when its bucket is the last one.
    void PlaceInOrder(CHashNode* made) {
        const size_t b = BucketOf(*made);
        uint32_t at = orderCount_++;
        while (at > 0 && BucketOf(*order_[at - 1]) > b) {
            order_[at] = order_[at - 1];
            --at;
        }
        order_[at] = made;
    }
    // Makes the bucket array and moves the small order's nodes into it.
    void Spread();
    // Storage for one more node: a removed node's place, else the next place of a chunk.
    CHashNode* NewNode() {
        if (freeNodes_ != nullptr) {
            CHashNode* reused = freeNodes_;
            freeNodes_ = static_cast<CHashNode*>(reused->entry.key.ptr);
            return reused;
        }
        if (carveUsed_ == carveSize_) AddChunk(nextChunk_);
        return &carve_[carveUsed_++];
    }
    // Makes a chunk of n nodes the one new nodes are carved from.
    void AddChunk(size_t n);
    // Gives the chunks and an order array of its own back; the table is then as made.
    void Release();
    // Makes the small order hold kSmallLimit places (the inline ones are full).
    void GrowOrder();
    // Empties the small order and gives back an order array of its own.
    void ResetOrder();

    std::vector<std::vector<CHashNode*, DsPoolAllocator<CHashNode*>>,
                DsPoolAllocator<std::vector<CHashNode*, DsPoolAllocator<CHashNode*>>>>
        buckets_;
    CHashNode** order_ = inlineOrder_;  // small order, used while buckets_ is empty
    uint32_t orderCount_ = 0;
    uint32_t orderCapacity_ = kInlineNodes;
    CHashNode* carve_ = inlineNodes_;  // the nodes new nodes are carved from
    size_t carveSize_ = kInlineNodes;
    size_t carveUsed_ = 0;
    size_t nextChunk_ = 2 * kInlineNodes;  // the size of the chunk made next
    Chunk* chunks_ = nullptr;              // the latest chunk, or null
    CHashNode* freeNodes_ = nullptr;       // removed nodes, linked through their key's pointer
    int32_t bucketCount_;
    // Left uninitialised: a node's place is written when it is handed out.
    CHashNode inlineNodes_[kInlineNodes];
    CHashNode* inlineOrder_[kInlineNodes];
};

// Lives in the engine allocator, as its table's blocks do.
class CDS_Map : public MemoryManaged {
public:
    // A map of 256 buckets.
    CDS_Map();
    // A map of bucketCount buckets, clamped to [1, DS_MAP_MAX_BUCKETS].
    explicit CDS_Map(int32_t bucketCount);
    // Clears the map (nested marked structures destroyed) and detaches the proxy.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;
    // Maps are made by the thousand (one per JSON object) and the constructor writes every
    // field that is read before it is written, so the record is not cleared first.
    static void* operator new(size_t size) { return DsRecord_Alloc(size); }
    static void operator delete(void* block) noexcept { DsRecord_Free(block); }

    // The key's hash: the runtime's CRC-32 over bytes chosen by its kind, so numbers of equal
    // value hash alike whatever their kind.
    static uint32_t HashKey(const RValue* key);

    // The entry whose key equals key (DsPrecision), or null.
    CDS_MapEntry* FindValue(const RValue* key);
    bool Exists(const RValue* key) { return FindValue(key) != nullptr; }
    // Adds copies of key and value unless the key is present: true when added.
    bool Add(const RValue* key, const RValue* value);
    // Add that takes over key and value (both left undefined) instead of copying them, for
    // a caller that made them only to store them; a present key: nothing taken, false.
    bool AddTaken(RValue* key, RValue* value);
    // The same for a caller that already has HashKey(key) as hash.
    bool AddTaken(RValue* key, RValue* value, uint32_t hash);
    // AddTaken for a caller that knows no equal key is present (the keys of one JSON
    // object, added to a new map): the lookup is skipped. An equal key present would be
    // stored a second time.
    void AddTakenAbsent(RValue* key, RValue* value, uint32_t hash);
    // AddTakenAbsent of a key that is no array, struct or accessor, for a caller that
    // converts the value straight into the map: the value's slot, undefined, for the
    // caller to write. No proxy is made, so the caller never stores an array, struct or
    // accessor there (JSON decoding stores numbers, texts, null pointers and marked
    // indices only).
    RValue* InsertAbsentUnmanaged(RValue* key, uint32_t hash) {
        CHashNode* node = hash_.Insert(hash);
        Value_MoveInto(&node->entry.key, key);
        Value_InitUndefined(&node->entry.value);
        return &node->entry.value;
    }
    // Makes room for n entries at once in a map that holds none yet (else nothing); what
    // the map holds and its order are as without it.
    void Reserve(int32_t n) { hash_.Reserve(n); }
    // Add with a string key from keyText and, as value, a string from valueText when given,
    // else the real.
    bool AddValue(const char* keyText, double real, const char* valueText);
    // Replaces the value (and the key) of a present key, else adds the entry; old (when
    // given) receives the previous value, or a copy of the new one for a new key. A key of
    // a refused kind raises "Illegal key type for ds_map" and changes nothing (false).
    bool Set(const RValue* key, const RValue* value, RValue* old);
    // Present: the value replaced, true. Absent: Add, false.
    bool Replace(const RValue* key, const RValue* value);
    // Removes the entry of key (nothing when absent).
    void Delete(const RValue* key);
    bool Empty() const { return hash_.count == 0; }
    int32_t GetCount() const { return hash_.count; }
    int32_t BucketCount() const { return hash_.mask + 1; }
    // First and last entries in iteration order, or null.
    CDS_MapEntry* FindFirst();
    CDS_MapEntry* FindLast();
    // The entry after (before) the first entry whose key equals key; null at the end or when
    // no key is equal.
    CDS_MapEntry* FindNext(const RValue* key);
    CDS_MapEntry* FindPrevious(const RValue* key);
    // Under "DsMutex": every value gets the destruction cascade, keys and values are
    // released, every entry freed; the proxy is detached.
    void Clear();
    // This map's entries released (no cascade), then a copy of every source entry (marks
    // included) inserted in the source's order under this map's buckets. Itself: nothing.
    void Copy(const CDS_Map* source);

    // The map's text (version 403): count, then key and value records in iteration order.
    std::string WriteToString();
    // Replaces the entries with those of a map text: versions 401 to 403 (a key that occurs
    // twice keeps its first value) or the legacy text "F:key:value,..." (every entry kept).
    // The map is cleared (with the cascade) first, whatever the text: a text that cannot be
    // read (missing, shorter than 2 characters, a bad version, a refused count) gives false
    // and leaves it empty.
    bool ReadFromString(const char* text);
    // Appends copies of key and value to the key's bucket without looking for an equal key.
    void AddUnchecked(const RValue* key, const RValue* value);

    // Calls visit(entry) for every entry in iteration order; visit must not change the map.
    template <typename Visit>
    void ForEach(Visit visit) {
        hash_.Visit([&](CHashNode* node) {
            visit(&node->entry);
            return false;
        });
    }

    DS_GCProxy* Proxy() const { return proxy_; }

    // Destroy stamp of the cascade; 0 until a cascade destroys the map.
    uint32_t destroyStamp = 0;
    // True while the map's own clear runs: a mark that leads back to it is only released.
    bool clearing = false;
    // Set once a copy duplicated a mark naming this structure: a cascade then destroys it
    // only when no other live structure still marks it.
    bool markShared = false;

private:
    // The node whose key equals key, or null.
    CHashNode* Locate(const RValue* key) const;
    // The same for a key whose HashKey is hash.
    CHashNode* Locate(const RValue* key, uint32_t hash) const;
    // Inserts copies of key and value under hash.
    void InsertCopy(uint32_t hash, const RValue* key, const RValue* value);
    // Releases every key and value (no cascade) and frees every node.
    void ReleaseAll();
    // Marks every key and value for the collector.
    static void MarkEntries(void* map);

    CHash hash_;
    DS_GCProxy* proxy_ = nullptr;
};

// A new map (256 buckets) from count triples (const char* key, double real, const char* text
// or null): the value is the text when given, else the real; the first triple of a key
// wins. The index is reserved and the map stored under one hold of "DsMutex". Any thread.
int32_t CreateDsMap(int count, ...);
// The map with that index, looked up under "DsMutex", or null.
CDS_Map* DsMap_Get(int32_t index);
// Adds a string key and a bool (or real) value to the map with that index, looked up and
// added under one hold of "DsMutex": false for a null key, or no map with that index; true
// otherwise, also when the key already existed (the old value kept).
bool DsMap_AddBoolChecked(int32_t index, const char* key, bool flag);
bool DsMap_AddRealChecked(int32_t index, const char* key, double real);
// The same with a string value made from text (null text: a string without text).
bool DsMap_AddStringChecked(int32_t index, const char* key, const char* text);
// DsMap_AddBoolChecked under the name the runner interface uses.
bool DsMap_AddBool(int32_t index, const char* key, bool flag);
