#include "room/layer_pool.h"

#include <memory>
#include <new>
#include <vector>

#include "room/layer.h"
#include "room/layer_script.h"

namespace {

// Records of one type handed out and taken back; the pool owns them for the process.
template <class T>
struct RecordPool {
    int32_t initialGrowth = 32;
    int32_t growth = 32;
    int32_t freeCount = 0;
    int32_t madeCount = 0;
    T* freeHead = nullptr;
    std::vector<std::unique_ptr<T[]>> blocks;

    explicit RecordPool(int32_t initial) : initialGrowth(initial), growth(initial) {}

    void Push(T* record) {
        record->prev = nullptr;
        record->next = freeHead;
        freeHead = record;
        ++freeCount;
    }
    // The front record; allocates growth records first when none is free.
    template <class Init>
    T* Pop(Init&& init) {
        if (freeCount == 0) {
            blocks.push_back(std::make_unique<T[]>(static_cast<size_t>(growth)));
            T* block = blocks.back().get();
            for (int32_t i = 0; i < growth; ++i) {
                init(&block[i]);
                Push(&block[i]);
            }
            madeCount += growth;
            growth *= 2;
        }
        T* record = freeHead;
        freeHead = record->next;
        record->next = nullptr;
        --freeCount;
        return record;
    }
    void Reset() {
        blocks.clear();
        freeHead = nullptr;
        freeCount = 0;
        madeCount = 0;
        growth = initialGrowth;
    }
};

// Initial pool sizes of element kinds 0 to 8 (kind 0 is never made).
constexpr int32_t kElementPoolSizes[LAYER_ELEMENT_KIND_COUNT] = {1, 32, 256, 32, 64, 32, 32, 1024, 32};

struct Pools {
    RecordPool<CLayer> layers{32};
    std::vector<RecordPool<CLayerElement>> elements;
    int32_t nextElementId = 0;
    int32_t maxDataLayerId = 0;
    int32_t lastRuntimeLayerId = 0;

    Pools() {
        for (int32_t size : kElementPoolSizes) elements.emplace_back(size);
    }
};

// The pools are never destroyed. Rooms borrow their records until they are freed, and a
// room may still be alive when the process exits (the live-room list is a global made
// before these pools and so destroyed after them): its destruction then returns records
// to pools that still exist. The operating system takes the memory back at exit.
Pools& ThePools() {
    alignas(Pools) static unsigned char storage[sizeof(Pools)];
    static Pools* const pools = new (storage) Pools;
    return *pools;
}

}  // namespace

CLayer* LayerPool_TakeLayer() {
    return ThePools().layers.Pop([](CLayer*) {});
}

void LayerPool_ReturnLayer(CLayer* layer) {
    if (layer == nullptr) return;
    *layer = CLayer();
    ThePools().layers.Push(layer);
}

CLayerElement* LayerPool_TakeElement(uint32_t kind) {
    if (kind < 1 || kind >= LAYER_ELEMENT_KIND_COUNT) return nullptr;
    RecordPool<CLayerElement>& pool = ThePools().elements[kind];
    // Records of a pool are all of its kind: the kind is set once when they are made.
    CLayerElement* element = pool.Pop([kind](CLayerElement* e) {
        e->kind = kind;
        LayerElement_Reset(e);
    });
    if (kind == LAYER_ELEMENT_BACKGROUND) element->background = std::make_unique<LayerBackgroundData>();
    return element;
}

void LayerPool_ReturnElement(CLayerElement* element) {
    if (element == nullptr || element->kind < 1 || element->kind >= LAYER_ELEMENT_KIND_COUNT) return;
    LayerElement_Reset(element);
    ThePools().elements[element->kind].Push(element);
}

void LayerElement_Reset(CLayerElement* element) {
    const uint32_t kind = element->kind;
    *element = CLayerElement();
    element->kind = kind;
    // The few defaults that differ between kinds sharing a field.
    if (kind == LAYER_ELEMENT_PARTICLE_SYSTEM) element->blend = 0xFFFFFF;
}

int32_t LayerPool_FreeCount(uint32_t kind) {
    Pools& pools = ThePools();
    if (kind == 0) return pools.layers.freeCount;
    return kind < LAYER_ELEMENT_KIND_COUNT ? pools.elements[kind].freeCount : 0;
}

int32_t LayerPool_MadeCount(uint32_t kind) {
    Pools& pools = ThePools();
    if (kind == 0) return pools.layers.madeCount;
    return kind < LAYER_ELEMENT_KIND_COUNT ? pools.elements[kind].madeCount : 0;
}

int32_t Layer_TakeElementId() {
    return ThePools().nextElementId++;
}

int32_t Layer_TakeRuntimeLayerId() {
    Pools& pools = ThePools();
    const int32_t base =
        pools.lastRuntimeLayerId > pools.maxDataLayerId ? pools.lastRuntimeLayerId : pools.maxDataLayerId;
    pools.lastRuntimeLayerId = base + 1;
    return pools.lastRuntimeLayerId;
}

void Layer_NoteDataLayerId(int32_t id) {
    Pools& pools = ThePools();
    if (id > pools.maxDataLayerId) pools.maxDataLayerId = id;
}

int32_t Layer_NextElementId() {
    return ThePools().nextElementId;
}

void LayerPool_ResetAll() {
    LayerScript_DropInstance();
    Pools& pools = ThePools();
    pools.layers.Reset();
    for (RecordPool<CLayerElement>& pool : pools.elements) pool.Reset();
    pools.nextElementId = 0;
    pools.maxDataLayerId = 0;
    pools.lastRuntimeLayerId = 0;
}
