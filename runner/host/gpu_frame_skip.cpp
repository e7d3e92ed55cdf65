/*
 * Wraps a graphics device and leaves out a frame that would draw the same picture as the one
 * before. Setters and buffer writes stay on this side, in a bound-state record and in shadow
 * copies. Each compared draw or clear makes a key from state, bytes and texture labels; while the
 * keys match the last frame's, the calls are held back as commands. The first mismatch, or a
 * result that may depend on older target contents, replays the held calls and lets the rest
 * through. The present then either drops the held frame or shows it, and EndFrame chooses how the
 * next one runs.
 */
#include "host/gpu_frame_skip.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/gpu_frame_hash.h"
#include "host/memory_pages.h"

// Named rather than anonymous: the device's State holds these types.
namespace frame_skip {

// Each stage owns one bit in Bound::set for its sampler and one for its texture, so more than
// eight stages would make the sampler bits run into the texture bits.
constexpr int32_t kStages = 8;   // texture and sampler stages the device has
constexpr int32_t kSlots = 14;   // constant slots of each shader stage
// How long a run of changing frames stops the key making. The device then runs one frame live to
// gather keys before it can hold anything back again.
constexpr int32_t kPauseFrames = 120;
// A game that never presents must not grow the key list without end.
constexpr size_t kMaxKeys = size_t{1} << 20;

// Shared by the wrappers in the process. A wrapper whose seenEpoch differs from this must really
// present before it may leave a frame out.
uint64_t g_pictureEpoch = 0;

// Bits of Bound::set: which parts of the state the game has set at least once (only those
// are handed on, so the device keeps its own defaults for the rest).
enum : uint32_t {
    kBlend = 1u << 0,
    kDepthStencil = 1u << 1,
    kRasterizer = 1u << 2,
    kVertexBuffer = 1u << 3,
    kLayout = 1u << 4,
    kShaders = 1u << 5,
    kTopology = 1u << 6,
    kViewport = 1u << 7,
    kScissor = 1u << 8,
    kTargets = 1u << 9,
    kConstants = 1u << 10,
    kSampler0 = 1u << 11,  // eight bits
    kTexture0 = 1u << 19,  // eight bits
};

// Everything the game has bound, as it asked.
struct Bound {
    // Handles are kept as given, even ones that name nothing. Code that needs an object looks it
    // up at the time of use.
    GpuHandle blend = 0, depthStencil = 0, rasterizer = 0;
    uint32_t stencilRef = 0;
    GpuHandle samplers[kStages] = {}, textures[kStages] = {};
    GpuHandle constants[2][kSlots] = {};
    GpuHandle vertexBuffer = 0;
    uint32_t stride = 0, offset = 0;
    GpuHandle layout = 0, vs = 0, ps = 0;
    GpuTopology topology = GpuTopology::PointList;
    int32_t viewport[4] = {}, scissor[4] = {};
    bool singleTarget = true;
    GpuHandle colours[kGpuMaxRenderTargets] = {};
    int32_t colourCount = 1;
    GpuHandle depth = 0;
    uint32_t set = 0;
};

// Kinds that need a lookup of their own have a name here; rasterizers, samplers, shaders and
// layouts share Other because just their ids are used.
enum class Kind : uint8_t { Buffer, Texture, Blend, DepthStencil, Other };

struct Obj {
    Kind kind = Kind::Other;
    // Goes into keys in place of the handle, so that an object made later under a reused handle is
    // not taken for the old one.
    uint64_t id = 0;
    // Buffers: the shadow and how far the device's copy is behind it. Versions count the
    // game's writes; realVersion 0 means the device's copy is not known to be whole.
    GpuBufferDesc buffer;
    HostZeroedBytes shadow;  // its pages take memory only once written
    // The version starts at 1, so a realVersion, cleanVersion or hashVersion of 0 can be read as
    // "nothing yet".
    uint64_t version = 1, realVersion = 0;
    uint64_t cleanVersion = 0;                         // the version `clean` belongs to
    std::vector<std::pair<uint32_t, uint32_t>> clean;  // ranges the device has as the shadow
    // Meaningful only while heldFrame equals State::frame; DropHeld raises that number and so
    // makes the note stale without visiting the buffers.
    uint64_t heldFrame = 0, heldVersion = 0;           // constants copied into the held frame
    uint64_t hash = 0, hashVersion = 0;
    bool discardPending = false;  // the next copy into the device may drop its old contents
    // Textures.
    uint64_t label = 0;
    bool renderTarget = false, hasDepth = false;
    // Blend: blending on. Depth-stencil: a depth test other than "always", or a stencil test
    // (the stencil operations may read the old value too).
    bool readsDest = false;
};

enum class Op : uint8_t { Draw, ClearColour, ClearDepth, Discard, ConstantWrite };

// One held-back call. Vertex and constant bytes copied at the time live in the arena.
struct Cmd {
    // Which fields count depends on op: a draw uses state, count and start, and the buffer fields
    // if captured; a clear uses state and values; a constant write uses buffer, size, arena and
    // version.
    Op op = Op::Draw;
    uint32_t state = 0;  // index of the bound state in the held frame
    uint32_t count = 0, start = 0;
    float values[4] = {};
    uint8_t stencil = 0;
    GpuHandle buffer = 0;
    uint32_t at = 0, size = 0;
    size_t arena = 0;
    uint64_t version = 0;
    bool captured = false;
};

enum class Mode : uint8_t {
    Record,  // holding calls back while the frame matches the last one
    Live,    // calls go through; keys are still made for the next frame's comparison
    Pause,   // calls go through without keys (a run of changing frames)
};

// What this frame has done so far to one target, with handle 0 for the back buffer. The list is
// emptied at the end of each frame.
struct TargetFrame {
    GpuHandle target = 0;
    bool cleared = false, sampledUncleared = false;
};

}  // namespace frame_skip

using namespace frame_skip;

struct GpuFrameSkipDevice::State {
    std::unique_ptr<GpuDevice> inner;
    std::unordered_map<GpuHandle, Obj> objs;
    uint64_t nextId = 1;
    GpuFrameSkipStats stats;

    // What the game asked for, and what the device was last told. They drift apart while calls are
    // held and meet again in Apply.
    Bound app, real;
    // False means the device's bindings cannot be relied on, so the next Apply hands on every part
    // the game has set.
    bool realValid = false;
    bool stateDirty = true;
    uint64_t stateHash = 0;

    Mode mode = Mode::Live;
    // The first two spoil the current frame and are reset by EndFrame. The third says whether
    // prevKeys belongs to a picture that was actually presented.
    bool diverged = false, unsafe = false, prevValid = false;
    std::vector<uint64_t> keys, prevKeys;
    std::vector<Cmd> cmds;
    std::vector<Bound> states;
    std::vector<uint8_t> arena;
    bool snapshotDirty = true;
    std::vector<TargetFrame> targets;
    std::vector<GpuHandle> depthCleared;
    // Objects released while calls were held: held calls may name them, so the device
    // releases them once those calls are replayed or dropped.
    std::vector<GpuHandle> released;
    uint64_t frame = 1;
    // The first counts changed frames in a row; the second counts paused frames still to come. The
    // default of 30 gives way to the constructor's argument.
    int32_t changedRun = 0, pauseLeft = 0, changedBeforePause = 30;
    uint64_t seenEpoch = 0;

    // ---- Objects ----------------------------------------------------------------------
    Obj* Find(GpuHandle h, Kind kind) {
        if (h == 0) return nullptr;
        auto it = objs.find(h);
        return it != objs.end() && it->second.kind == kind ? &it->second : nullptr;
    }
    uint64_t IdOf(GpuHandle h) const {
        if (h == 0) return 0;
        auto it = objs.find(h);
        return it != objs.end() ? it->second.id : 0;
    }
    // The counter makes each call's input new, so contents that no key describes get a label
    // unlike the earlier ones.
    uint64_t Fresh() { return gpu_hash::Mix(0x5bd1e995u, nextId++); }
    // `content`: for a state object, a hash of its description, so the same state made again
    // (the renderer remakes state objects as they change) keys the same; 0 for a fresh id.
    Obj& Add(GpuHandle h, Kind kind, uint64_t content = 0) {
        Obj& o = objs[h];
        // Resets the entry, since a device may give out a handle again and the old versions,
        // ranges and label must not carry over.
        o = Obj{};
        o.kind = kind;
        o.id = content != 0 ? content : nextId++;
        o.label = Fresh();
        return o;
    }
    uint64_t LabelOf(GpuHandle h) {
        const Obj* o = Find(h, Kind::Texture);
        return o != nullptr ? o->label : 0;
    }
    bool IsTarget(GpuHandle h) {
        const Obj* o = Find(h, Kind::Texture);
        return o != nullptr && o->renderTarget;
    }

    // ---- Bound state ------------------------------------------------------------------
    void Changed(uint32_t bit) {
        app.set |= bit;
        stateDirty = true;
        snapshotDirty = true;
    }

    // The colour targets a draw or clear writes (0 is the back buffer); their count.
    int32_t TargetsOf(const Bound& b, GpuHandle out[kGpuMaxRenderTargets]) {
        if (b.singleTarget) {
            out[0] = IsTarget(b.colours[0]) ? b.colours[0] : 0;
            return 1;
        }
        int32_t n = 0;
        for (int32_t i = 0; i < b.colourCount; ++i) {
            if (IsTarget(b.colours[i])) out[n++] = b.colours[i];
        }
        if (n == 0 && !IsTarget(b.depth)) out[n++] = 0;
        return n;
    }
    // The render target whose depth buffer is bound (0: none).
    GpuHandle DepthOf(const Bound& b) {
        const GpuHandle owner = b.singleTarget ? b.colours[0] : b.depth;
        const Obj* o = Find(owner, Kind::Texture);
        return o != nullptr && o->renderTarget && o->hasDepth ? owner : 0;
    }

    // Hands the device the parts of `want` it does not have yet.
    void Apply(const Bound& w) {
        GpuDevice& d = *inner;
        Bound& r = real;
        const bool all = !realValid;
        // A part the game has not set is left alone even after the bindings were lost.
        auto differs = [&](uint32_t bit, bool same) { return (w.set & bit) != 0 && (all || !same); };
        if (differs(kBlend, r.blend == w.blend)) d.SetBlendState(w.blend);
        if (differs(kDepthStencil, r.depthStencil == w.depthStencil && r.stencilRef == w.stencilRef))
            d.SetDepthStencilState(w.depthStencil, w.stencilRef);
        if (differs(kRasterizer, r.rasterizer == w.rasterizer)) d.SetRasterizerState(w.rasterizer);
        for (int32_t i = 0; i < kStages; ++i) {
            if (differs(kSampler0 << i, r.samplers[i] == w.samplers[i])) d.SetSampler(i, w.samplers[i]);
            if (differs(kTexture0 << i, r.textures[i] == w.textures[i])) d.SetTexture(i, w.textures[i]);
        }
        // One bit covers both stages and their slots, so after the first constant binding each
        // slot is compared on its own. With the bindings lost this makes 2 x 14 = 28 calls, some
        // of them with handle 0.
        if ((w.set & kConstants) != 0) {
            for (int32_t st = 0; st < 2; ++st) {
                for (int32_t i = 0; i < kSlots; ++i) {
                    if (all || r.constants[st][i] != w.constants[st][i])
                        d.SetConstantBuffer(st == 0 ? GpuStage::Vertex : GpuStage::Pixel, i, w.constants[st][i]);
                }
            }
        }
        if (differs(kVertexBuffer, r.vertexBuffer == w.vertexBuffer && r.stride == w.stride && r.offset == w.offset))
            d.SetVertexBuffer(w.vertexBuffer, w.stride, w.offset);
        if (differs(kLayout, r.layout == w.layout)) d.SetInputLayout(w.layout);
        if (differs(kShaders, r.vs == w.vs && r.ps == w.ps)) d.SetShaders(w.vs, w.ps);
        if (differs(kTopology, r.topology == w.topology)) d.SetTopology(w.topology);
        if (differs(kViewport, std::equal(w.viewport, w.viewport + 4, r.viewport)))
            d.SetViewport(w.viewport[0], w.viewport[1], w.viewport[2], w.viewport[3]);
        if (differs(kScissor, std::equal(w.scissor, w.scissor + 4, r.scissor)))
            d.SetScissor(w.scissor[0], w.scissor[1], w.scissor[2], w.scissor[3]);
        const bool sameTargets = r.singleTarget == w.singleTarget && r.colourCount == w.colourCount &&
                                 r.depth == w.depth && std::equal(w.colours, w.colours + kGpuMaxRenderTargets, r.colours);
        if (differs(kTargets, sameTargets)) {
            if (w.singleTarget) {
                d.SetRenderTarget(w.colours[0]);
            } else {
                d.SetRenderTargets(w.colours, w.colourCount, w.depth);
            }
        }
        r = w;
        realValid = true;
    }

    // Hashes ids rather than handles, so a state object remade with the same description leaves
    // the hash as it was. The vertex buffer, its offset, the textures and the constant buffers are
    // left out on purpose: DrawKey adds their contents, which can change without any new binding.
    uint64_t StateHash() {
        if (!stateDirty) return stateHash;
        const Bound& b = app;
        uint64_t h = gpu_hash::Mix(0x243f6a8885a308d3ull, b.set);
        for (GpuHandle x : {b.blend, b.depthStencil, b.rasterizer, b.layout, b.vs, b.ps}) h = gpu_hash::Mix(h, IdOf(x));
        h = gpu_hash::Mix(h, b.stencilRef);
        for (GpuHandle x : b.samplers) h = gpu_hash::Mix(h, IdOf(x));
        h = gpu_hash::Mix(h, b.stride);
        h = gpu_hash::Mix(h, static_cast<uint64_t>(b.topology));
        for (int32_t v : b.viewport) h = gpu_hash::Mix(h, static_cast<uint32_t>(v));
        for (int32_t v : b.scissor) h = gpu_hash::Mix(h, static_cast<uint32_t>(v));
        // Keeps the two ways of binding apart: a single target gives 1, while SetRenderTargets
        // gives 2 plus the count, so 3 for one colour and 4 for two.
        h = gpu_hash::Mix(h, b.singleTarget ? 1 : 2 + static_cast<uint32_t>(b.colourCount));
        for (GpuHandle x : b.colours) h = gpu_hash::Mix(h, IdOf(x));
        h = gpu_hash::Mix(h, IdOf(b.depth));
        stateHash = h;
        stateDirty = false;
        return h;
    }

    // ---- Buffers ----------------------------------------------------------------------
    uint64_t ContentHash(Obj& b) {
        if (b.hashVersion != b.version) {
            b.hash = gpu_hash::Bytes(b.shadow.data(), b.shadow.size());
            b.hashVersion = b.version;
        }
        return b.hash;
    }
    // The byte range a draw reads from the bound vertex buffer (cut to the buffer).
    std::pair<uint32_t, uint32_t> DrawnRange(const Obj& vb, uint32_t count, uint32_t start) const {
        const uint64_t size = vb.shadow.size();
        const uint64_t at = uint64_t{app.offset} + uint64_t{start} * app.stride;
        if (at >= size) return {0, 0};
        const uint64_t len = std::min<uint64_t>(uint64_t{count} * app.stride, size - at);
        return {static_cast<uint32_t>(at), static_cast<uint32_t>(len)};
    }
    // Copies bytes into the device's buffer, dropping its old contents when the game asked
    // for that since the last copy (so a draw in flight keeps what it reads).
    void Upload(GpuHandle h, Obj& b, uint32_t at, const uint8_t* bytes, uint32_t size) {
        if (size == 0) return;
        // A copy over the whole buffer leaves nothing of the old contents, so it may discard even
        // when the game did not ask.
        const bool discard = b.discardPending || (at == 0 && size == b.shadow.size());
        if (b.buffer.dynamic) {
            void* p = nullptr;
            // Should the map fail, the same bytes go in through UpdateSubresource, so the draw
            // that follows still finds them.
            if (!HR_Failed(inner->Map(h, discard ? GpuMapMode::WriteDiscard : GpuMapMode::WriteNoOverwrite, &p)) &&
                p != nullptr) {
                std::memcpy(static_cast<uint8_t*>(p) + at, bytes, size);
                inner->Unmap(h);
            } else {
                inner->UpdateSubresource(h, at, bytes, size);
            }
        } else {
            inner->UpdateSubresource(h, at, bytes, size);
        }
        // After a discard the device is known to have just the bytes written now; older ranges
        // must be sent again before a draw reads them.
        if (discard) {
            b.discardPending = false;
            b.realVersion = 0;
            b.clean.clear();
        }
    }
    // In a replay the bytes may come from an older version than the shadow has by now. Those say
    // nothing about the current contents and are not noted.
    void MarkClean(Obj& b, uint64_t version, uint32_t at, uint32_t size) {
        if (version != b.version) return;
        if (b.cleanVersion != version) {
            b.clean.clear();
            b.cleanVersion = version;
        }
        // Caps the list that IsClean walks for each live draw. Forgetting ranges costs at most a
        // repeated copy.
        if (b.clean.size() >= 64) b.clean.clear();
        b.clean.emplace_back(at, at + size);
    }
    // A range counts when it lies inside a single noted range; neighbours are not joined. With 0
    // to 64 and 64 to 128 noted, a draw reading 32 to 96 is copied again, which is wasteful but
    // correct.
    bool IsClean(const Obj& b, uint32_t at, uint32_t size) const {
        if (b.realVersion == b.version) return true;
        if (b.cleanVersion != b.version) return false;
        for (const auto& [lo, hi] : b.clean) {
            if (lo <= at && at + size <= hi) return true;
        }
        return false;
    }
    // The forced discard makes Upload set realVersion to 0, so the version has to be stored after
    // it.
    void UploadWhole(GpuHandle h, Obj& b, const uint8_t* bytes, uint64_t version) {
        b.discardPending = true;
        Upload(h, b, 0, bytes, static_cast<uint32_t>(b.shadow.size()));
        b.realVersion = version;
    }

    // ---- Keys and what they say about targets -------------------------------------------
    void PushKey(uint64_t key) {
        if (mode == Mode::Record && (keys.size() >= prevKeys.size() || prevKeys[keys.size()] != key)) diverged = true;
        keys.push_back(key);
    }
    // The reference points into a vector and holds only until the next call that adds a target.
    TargetFrame& FrameOf(GpuHandle t) {
        for (TargetFrame& f : targets) {
            if (f.target == t) return f;
        }
        targets.push_back({t});
        return targets.back();
    }
    void SetLabel(GpuHandle t, uint64_t label) {
        if (Obj* o = Find(t, Kind::Texture)) o->label = label;
    }

    // Vertices enter by their bytes, not by buffer, offset or start, so a game that writes the
    // same vertices to a new place in a ring buffer still gets the same key. Textures enter by
    // label and constants by content.
    uint64_t DrawKey(uint32_t count, uint64_t vertexHash) {
        uint64_t h = gpu_hash::Mix(StateHash(), count);
        h = gpu_hash::Mix(h, vertexHash);
        for (GpuHandle t : app.textures) h = gpu_hash::Mix(h, LabelOf(t));
        for (auto& stage : app.constants) {
            for (GpuHandle c : stage) {
                Obj* b = Find(c, Kind::Buffer);
                h = gpu_hash::Mix(h, b != nullptr ? ContentHash(*b) : 0);
            }
        }
        return h;
    }

    // Notes what a draw does to the targets; the frame cannot be left out when the draw's
    // result depends on what the targets held before the frame.
    void TrackDraw(uint64_t key) {
        GpuHandle ts[kGpuMaxRenderTargets];
        const int32_t n = TargetsOf(app, ts);
        const Obj* ds = Find(app.depthStencil, Kind::DepthStencil);
        const GpuHandle depth = DepthOf(app);
        // A depth or stencil test against a target's buffer that this frame has not cleared reads
        // values left by earlier frames.
        if (depth != 0 && ds != nullptr && ds->readsDest &&
            std::find(depthCleared.begin(), depthCleared.end(), depth) == depthCleared.end()) {
            unsafe = true;
        }
        const Obj* blend = Find(app.blend, Kind::Blend);
        const bool blending = blend != nullptr && blend->readsDest;
        for (GpuHandle t : app.textures) {
            if (!IsTarget(t)) continue;
            TargetFrame& f = FrameOf(t);
            // The draw sees what an earlier frame left in the target. That alone is allowed, since
            // the label is in the key; TrackClear rules the frame out if the target is cleared
            // afterwards.
            if (!f.cleared) f.sampledUncleared = true;
            if (std::find(ts, ts + n, t) != ts + n) unsafe = true;  // reads itself
        }
        for (int32_t i = 0; i < n; ++i) {
            TargetFrame& f = FrameOf(ts[i]);
            // Blending mixes in the old pixels, so without a clear in this frame the result
            // depends on the frame before.
            if (!f.cleared && blending) unsafe = true;
            // Builds on the old label, so a target drawn without a clear gets a new label frame
            // after frame, and draws that sample it do not match.
            SetLabel(ts[i], gpu_hash::Mix(LabelOf(ts[i]), key));
        }
    }
    void TrackClear(uint64_t key) {
        GpuHandle ts[kGpuMaxRenderTargets];
        const int32_t n = TargetsOf(app, ts);
        for (int32_t i = 0; i < n; ++i) {
            TargetFrame& f = FrameOf(ts[i]);
            if (f.sampledUncleared) unsafe = true;
            f.cleared = true;
            // Starts again from the id instead of the old label, because a clear wipes the
            // history. That lets a target cleared and drawn the same way in two frames end with
            // the same label in both.
            SetLabel(ts[i], gpu_hash::Mix(IdOf(ts[i]), key));
        }
    }
    // For draws and clears made without keys: the targets now hold something no key describes, so
    // their old labels must not match again.
    void FreshLabels() {
        GpuHandle ts[kGpuMaxRenderTargets];
        const int32_t n = TargetsOf(app, ts);
        for (int32_t i = 0; i < n; ++i) SetLabel(ts[i], Fresh());
    }

    // ---- Holding back and replaying ---------------------------------------------------
    uint32_t Snapshot() {
        if (snapshotDirty || states.empty()) {
            states.push_back(app);
            snapshotDirty = false;
        }
        return static_cast<uint32_t>(states.size() - 1);
    }
    // Gives an offset and not a pointer, because the arena may move as it grows.
    size_t Keep(const uint8_t* bytes, size_t size) {
        const size_t at = arena.size();
        arena.insert(arena.end(), bytes, bytes + size);
        return at;
    }
    // Must run before the draw's own command is added, so that the replay writes the constants
    // first. The contents are copied because the game may change them again before the replay.
    void HoldConstants() {
        for (int32_t st = 0; st < 2; ++st) {
            for (GpuHandle c : app.constants[st]) {
                Obj* b = Find(c, Kind::Buffer);
                if (b == nullptr) continue;
                // The version the device would have once the calls held so far were replayed. With
                // realVersion 3 and version 5, the first draw holds a copy and notes 5; a second
                // draw without a write in between holds nothing more.
                const uint64_t has = b->heldFrame == frame ? b->heldVersion : b->realVersion;
                if (has == b->version) continue;
                Cmd cmd;
                cmd.op = Op::ConstantWrite;
                cmd.buffer = c;
                cmd.size = static_cast<uint32_t>(b->shadow.size());
                cmd.arena = Keep(b->shadow.data(), b->shadow.size());
                cmd.version = b->version;
                cmds.push_back(cmd);
                b->heldFrame = frame;
                b->heldVersion = b->version;
            }
        }
    }

    // Runs the held commands in the order they were made, each with the state and bytes of its own
    // time, while the shadows may already be further on. Objects released meanwhile still exist,
    // since DropHeld comes last.
    void Replay() {
        for (const Cmd& c : cmds) {
            switch (c.op) {
                case Op::Draw: {
                    Apply(states[c.state]);
                    if (c.captured) {
                        if (Obj* b = Find(c.buffer, Kind::Buffer)) {
                            Upload(c.buffer, *b, c.at, arena.data() + c.arena, c.size);
                            MarkClean(*b, c.version, c.at, c.size);
                        }
                    }
                    inner->Draw(c.count, c.start);
                    break;
                }
                case Op::ClearColour:
                    Apply(states[c.state]);
                    inner->ClearRenderTarget(c.values);
                    break;
                case Op::ClearDepth:
                    Apply(states[c.state]);
                    inner->ClearDepthStencil(c.values[0], c.stencil);
                    break;
                case Op::Discard:
                    if (Obj* b = Find(c.buffer, Kind::Buffer)) b->discardPending = true;
                    break;
                case Op::ConstantWrite:
                    if (Obj* b = Find(c.buffer, Kind::Buffer)) UploadWhole(c.buffer, *b, arena.data() + c.arena, c.version);
                    break;
            }
        }
        if (!cmds.empty()) ++stats.replays;
        DropHeld();
    }
    // Serves both a replayed and a left-out frame. In the second case held constant writes have
    // not reached the device, so the raised frame number sends HoldConstants back to comparing
    // with realVersion.
    void DropHeld() {
        cmds.clear();
        states.clear();
        arena.clear();
        snapshotDirty = true;
        ++frame;  // constants held so far are no longer held
        // Comes after the commands are gone, as nothing held may name these objects any more.
        for (GpuHandle h : released) ReleaseNow(h);
        released.clear();
    }
    void ReleaseNow(GpuHandle h) {
        auto it = objs.find(h);
        // The device unbinds a target it releases.
        if (it == objs.end() || it->second.kind == Kind::Texture) realValid = false;
        if (it != objs.end()) objs.erase(it);
        inner->Release(h);
        // The released handle now gives id 0, so a state hash made with its old id is out of date.
        stateDirty = true;
    }
    // The mode changes after the replay, and calls made later in the frame go straight to the
    // device. Outside Record there is nothing to replay.
    void GoLive() {
        if (mode != Mode::Record) return;
        Replay();
        mode = Mode::Live;
    }
    // A call that needs the device as the frame so far left it.
    void Break() {
        GoLive();
        unsafe = true;
    }

    // ---- Drawing through ----------------------------------------------------------------
    void LiveDraw(uint32_t count, uint32_t start) {
        Apply(app);
        for (int32_t st = 0; st < 2; ++st) {
            for (GpuHandle c : app.constants[st]) {
                Obj* b = Find(c, Kind::Buffer);
                if (b != nullptr && b->realVersion != b->version) UploadWhole(c, *b, b->shadow.data(), b->version);
            }
        }
        if (Obj* vb = Find(app.vertexBuffer, Kind::Buffer)) {
            const auto [at, size] = DrawnRange(*vb, count, start);
            if (!IsClean(*vb, at, size)) {
                Upload(app.vertexBuffer, *vb, at, vb->shadow.data() + at, size);
                MarkClean(*vb, vb->version, at, size);
            }
        }
        inner->Draw(count, start);
    }

    // Takes the frame's keys over for the next comparison and sets the next mode. Both presents
    // end here, whether the frame was shown or left out.
    void EndFrame(bool skipped, bool presentOk) {
        const bool compared = mode != Mode::Pause;
        prevKeys.swap(keys);
        keys.clear();
        // A failed present may not have put the picture on screen, so the next frame has nothing
        // to be compared with and runs live.
        prevValid = compared && presentOk;
        targets.clear();
        depthCleared.clear();
        diverged = unsafe = false;
        DropHeld();
        // A left-out frame ends the run of changes. At a limit of 30, the thirtieth changed frame
        // in a row starts 120 paused ones; a limit of 0 or less turns pausing off.
        if (skipped) {
            changedRun = 0;
        } else if (compared && changedBeforePause > 0 && ++changedRun >= changedBeforePause) {
            changedRun = 0;
            pauseLeft = kPauseFrames;
        }
        if (pauseLeft > 0) {
            --pauseLeft;
            mode = Mode::Pause;
        } else {
            // Paused frames are not compared, so the first frame after them is Live and the one
            // after that can be held back.
            mode = prevValid ? Mode::Record : Mode::Live;
        }
    }
    // The sizes must match as well: a frame that stops early agrees with the last one key by key
    // and yet lacks its final draws.
    bool Skippable() const {
        return mode == Mode::Record && !diverged && !unsafe && keys.size() == prevKeys.size() &&
               seenEpoch == g_pictureEpoch;
    }
    // Keys for this frame are given up (too many): it goes through and is not compared.
    bool KeysFull() {
        if (mode == Mode::Pause || keys.size() < kMaxKeys) return false;
        GoLive();
        mode = Mode::Pause;
        return true;
    }
};

GpuFrameSkipDevice::GpuFrameSkipDevice(std::unique_ptr<GpuDevice> inner, int32_t changedBeforePause)
    : s_(std::make_unique<State>()) {
    s_->inner = std::move(inner);
    s_->changedBeforePause = changedBeforePause;
    // Losses reported before this device existed do not concern it.
    s_->seenEpoch = g_pictureEpoch;
}
GpuFrameSkipDevice::~GpuFrameSkipDevice() = default;

const GpuFrameSkipStats& GpuFrameSkipDevice::Stats() const {
    return s_->stats;
}

std::string GpuFrameSkipDevice::Describe() const {
    return s_->inner->Describe();
}

// ---- Making and releasing ------------------------------------------------------------------
// Made objects cannot be named by anything held back, so making one needs no replay. The
// device may bind what it makes, so the bound state is handed on again before the next draw.

HResult GpuFrameSkipDevice::CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) {
    // The description and bytes go to the device at once; the shadow is made beside it and takes
    // over the game's later writes.
    const HResult hr = s_->inner->CreateBuffer(desc, initial, out);
    s_->realValid = false;
    if (HR_Failed(hr) || *out == 0) return hr;
    Obj& o = s_->Add(*out, Kind::Buffer);
    o.buffer = desc;
    o.shadow = HostZeroedBytes(desc.size);
    // Without initial bytes realVersion stays 0: the shadow reads as zeros, but the device's
    // contents are not known, so they are sent before the first draw that reads them.
    if (initial != nullptr) {
        std::memcpy(o.shadow.data(), initial, desc.size);
        o.realVersion = o.version;
    }
    return hr;
}

HResult GpuFrameSkipDevice::CreateTexture2D(const GpuTextureDesc& desc, const void* pixels, GpuHandle* out) {
    const HResult hr = s_->inner->CreateTexture2D(desc, pixels, out);
    s_->realValid = false;
    if (HR_Failed(hr) || *out == 0) return hr;
    Obj& o = s_->Add(*out, Kind::Texture);
    o.renderTarget = desc.renderTarget;
    o.hasDepth = desc.renderTarget && desc.depth;
    return hr;
}

// A description's fields as one hash (never 0).
template <typename... Fields>
static uint64_t ContentId(uint64_t kind, Fields... fields) {
    // The kind number keeps descriptions of different object types with the same field values
    // apart. Zero is avoided because Add reads it as a request for a fresh id.
    uint64_t h = gpu_hash::Mix(0x9e3779b97f4a7c15ull, kind);
    ((h = gpu_hash::Mix(h, static_cast<uint64_t>(fields))), ...);
    return h != 0 ? h : 1;
}
// Fields are cast to integers in ContentId, where 0.25 and 0.5 would both become 0. Passing the
// bit pattern keeps them distinct.
static uint64_t Bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

HResult GpuFrameSkipDevice::CreateBlendState(const GpuBlendDesc& desc, GpuHandle* out) {
    const HResult hr = s_->inner->CreateBlendState(desc, out);
    if (HR_Failed(hr) || *out == 0) return hr;
    const uint64_t id =
        ContentId(1, desc.enable, desc.srcColour, desc.destColour, desc.srcAlpha, desc.destAlpha, desc.writeMask);
    // Enabled blending counts as reading the target whatever the factors are, which can rule a
    // frame out needlessly but does not let one slip through.
    s_->Add(*out, Kind::Blend, id).readsDest = desc.enable;
    return hr;
}
HResult GpuFrameSkipDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuHandle* out) {
    const HResult hr = s_->inner->CreateDepthStencilState(desc, out);
    if (HR_Failed(hr) || *out == 0) return hr;
    const uint64_t id = ContentId(2, desc.depthEnable, desc.depthWrite, desc.depthFunc, desc.stencilEnable,
                                  desc.readMask, desc.writeMask, desc.stencilFunc, desc.failOp, desc.depthFailOp,
                                  desc.passOp);
    // Depth writing alone does not count, as it reads nothing. An enabled stencil test counts
    // whatever its function is.
    s_->Add(*out, Kind::DepthStencil, id).readsDest = (desc.depthEnable && desc.depthFunc != 8) || desc.stencilEnable;
    return hr;
}
HResult GpuFrameSkipDevice::CreateRasterizerState(const GpuRasterizerDesc& desc, GpuHandle* out) {
    const HResult hr = s_->inner->CreateRasterizerState(desc, out);
    if (!HR_Failed(hr) && *out != 0) s_->Add(*out, Kind::Other, ContentId(3, desc.wireframe, desc.cull));
    return hr;
}
HResult GpuFrameSkipDevice::CreateSamplerState(const GpuSamplerDesc& desc, GpuHandle* out) {
    const HResult hr = s_->inner->CreateSamplerState(desc, out);
    if (HR_Failed(hr) || *out == 0) return hr;
    const uint64_t id = ContentId(4, desc.linearMag, desc.linearMin, desc.linearMip, desc.anisotropic, desc.wrapU,
                                  desc.wrapV, Bits(desc.minLod), Bits(desc.maxLod), Bits(desc.lodBias),
                                  desc.maxAnisotropy);
    s_->Add(*out, Kind::Other, id);
    return hr;
}
HResult GpuFrameSkipDevice::CreateShader(GpuStage stage, const char* source, const GpuShaderBinding* bindings,
                                         int32_t count, GpuHandle* out) {
    const HResult hr = s_->inner->CreateShader(stage, source, bindings, count, out);
    s_->realValid = false;
    // The id is fresh even for a source seen before, so a remade shader changes the keys of the
    // draws that use it.
    if (!HR_Failed(hr) && *out != 0) s_->Add(*out, Kind::Other);
    return hr;
}
HResult GpuFrameSkipDevice::CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuHandle vs,
                                              GpuHandle* out) {
    const HResult hr = s_->inner->CreateInputLayout(elements, count, vs, out);
    if (!HR_Failed(hr) && *out != 0) s_->Add(*out, Kind::Other);
    return hr;
}

void GpuFrameSkipDevice::Release(GpuHandle object) {
    if (object == 0) return;
    // The object stays findable while its release is waiting, so the draws made until then get
    // correct ids and contents.
    if (s_->mode == Mode::Record) {
        s_->released.push_back(object);
    } else {
        s_->ReleaseNow(object);
    }
}

// ---- Buffers ------------------------------------------------------------------------------

HResult GpuFrameSkipDevice::Map(GpuHandle buffer, GpuMapMode mode, void** out) {
    *out = nullptr;
    Obj* b = s_->Find(buffer, Kind::Buffer);
    // Just dynamic buffers can be mapped; the others are changed through UpdateSubresource.
    if (b == nullptr || !b->buffer.dynamic) return HR_E_INVALIDARG;
    // While calls are held, the discard joins the queue so that it takes effect between the right
    // draws in a replay. Applied now, it would hit copies belonging to earlier draws.
    if (mode == GpuMapMode::WriteDiscard) {
        if (s_->mode == Mode::Record) {
            Cmd cmd;
            cmd.op = Op::Discard;
            cmd.buffer = buffer;
            s_->cmds.push_back(cmd);
        } else {
            b->discardPending = true;
        }
    }
    *out = b->shadow.data();
    return HR_S_OK;
}

void GpuFrameSkipDevice::Unmap(GpuHandle buffer) {
    // Marks the write as done. If the bytes turn out the same, the buffer is hashed or copied once
    // more, but the key does not change because it comes from the contents.
    if (Obj* b = s_->Find(buffer, Kind::Buffer)) ++b->version;
}

void GpuFrameSkipDevice::UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) {
    Obj* b = s_->Find(buffer, Kind::Buffer);
    // Bad ranges are dropped without a sign to the caller. The offset is tested first so that the
    // subtraction cannot wrap.
    if (b == nullptr || data == nullptr || offset > b->shadow.size() || size > b->shadow.size() - offset) return;
    std::memcpy(b->shadow.data() + offset, data, size);
    ++b->version;
}

// ---- Calls that need the device as it is ------------------------------------------------------

HResult GpuFrameSkipDevice::ReadPixels(GpuHandle texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) {
    // The held draws have to reach the device before its pixels are read. From here on the frame
    // can no longer be left out.
    s_->Break();
    return s_->inner->ReadPixels(texture, x, y, w, h, out);
}

HResult GpuFrameSkipDevice::UpdateTexture(GpuHandle texture, int32_t level, int32_t x, int32_t y, int32_t w,
                                          int32_t h, const void* pixels) {
    s_->Break();
    const HResult hr = s_->inner->UpdateTexture(texture, level, x, y, w, h, pixels);
    s_->realValid = false;
    // The new pixels are not hashed, so a fresh label stands for them and draws that sample the
    // texture change their keys. A failed update keeps the old label.
    if (!HR_Failed(hr)) s_->SetLabel(texture, s_->Fresh());
    return hr;
}

void GpuFrameSkipDevice::ResolveTexture(GpuHandle texture) {
    s_->Break();
    s_->inner->ResolveTexture(texture);
    s_->realValid = false;
    s_->SetLabel(texture, s_->Fresh());
}

HResult GpuFrameSkipDevice::ResizeBuffers(int32_t w, int32_t h) {
    s_->Break();
    const HResult hr = s_->inner->ResizeBuffers(w, h);
    s_->realValid = false;
    return hr;
}

bool GpuFrameSkipDevice::FormatSupported(GpuTextureFormat format) const {
    return s_->inner->FormatSupported(format);
}
int32_t GpuFrameSkipDevice::MaxTextureSize() const {
    return s_->inner->MaxTextureSize();
}
// Draws no pixel and leaves the bindings as they were: neither the recorded frame nor the
// real back buffer changes.
void GpuFrameSkipDevice::PrepareDraws(const GpuPreparedDraw* draws, int32_t count) {
    s_->inner->PrepareDraws(draws, count);
}
int32_t GpuFrameSkipDevice::MaxSamples() const {
    return s_->inner->MaxSamples();
}
void GpuFrameSkipDevice::BackBufferSize(int32_t* w, int32_t* h) const {
    s_->inner->BackBufferSize(w, h);
}

// ---- Bound state ----------------------------------------------------------------------------

void GpuFrameSkipDevice::SetBlendState(GpuHandle state) {
    s_->app.blend = state;
    s_->Changed(kBlend);
}
void GpuFrameSkipDevice::SetDepthStencilState(GpuHandle state, uint32_t ref) {
    s_->app.depthStencil = state;
    s_->app.stencilRef = ref;
    s_->Changed(kDepthStencil);
}
void GpuFrameSkipDevice::SetRasterizerState(GpuHandle state) {
    s_->app.rasterizer = state;
    s_->Changed(kRasterizer);
}
void GpuFrameSkipDevice::SetSampler(int32_t stage, GpuHandle sampler) {
    // A stage of 8 would write past the array, and its shifted bit would be the one of texture
    // stage 0.
    if (stage < 0 || stage >= kStages) return;
    s_->app.samplers[stage] = sampler;
    s_->Changed(kSampler0 << stage);
}
void GpuFrameSkipDevice::SetTexture(int32_t stage, GpuHandle texture) {
    if (stage < 0 || stage >= kStages) return;
    s_->app.textures[stage] = texture;
    s_->Changed(kTexture0 << stage);
}
void GpuFrameSkipDevice::SetConstantBuffer(GpuStage stage, int32_t slot, GpuHandle buffer) {
    if (slot < 0 || slot >= kSlots) return;
    // Row 0 is the vertex stage and row 1 any other, the order in which Apply reads them back.
    s_->app.constants[stage == GpuStage::Vertex ? 0 : 1][slot] = buffer;
    s_->Changed(kConstants);
}
void GpuFrameSkipDevice::SetVertexBuffer(GpuHandle buffer, uint32_t stride, uint32_t offset) {
    s_->app.vertexBuffer = buffer;
    s_->app.stride = stride;
    s_->app.offset = offset;
    s_->Changed(kVertexBuffer);
}
void GpuFrameSkipDevice::SetInputLayout(GpuHandle layout) {
    s_->app.layout = layout;
    s_->Changed(kLayout);
}
void GpuFrameSkipDevice::SetShaders(GpuHandle vs, GpuHandle ps) {
    s_->app.vs = vs;
    s_->app.ps = ps;
    s_->Changed(kShaders);
}
void GpuFrameSkipDevice::SetTopology(GpuTopology topology) {
    s_->app.topology = topology;
    s_->Changed(kTopology);
}
void GpuFrameSkipDevice::SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t v[4] = {x, y, w, h};
    std::copy(v, v + 4, s_->app.viewport);
    s_->Changed(kViewport);
}
void GpuFrameSkipDevice::SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t v[4] = {left, top, right, bottom};
    std::copy(v, v + 4, s_->app.scissor);
    s_->Changed(kScissor);
}
void GpuFrameSkipDevice::SetRenderTarget(GpuHandle texture) {
    Bound& b = s_->app;
    b.singleTarget = true;
    // Clears the unused slots, since comparison and hash go over the full array and leftovers
    // would make equal bindings look different.
    std::fill(b.colours, b.colours + kGpuMaxRenderTargets, 0);
    b.colours[0] = texture;
    b.colourCount = 1;
    b.depth = 0;
    s_->Changed(kTargets);
}
void GpuFrameSkipDevice::SetRenderTargets(const GpuHandle* colours, int32_t count, GpuHandle depth) {
    Bound& b = s_->app;
    b.singleTarget = false;
    std::fill(b.colours, b.colours + kGpuMaxRenderTargets, 0);
    b.colourCount = std::clamp(count, 0, kGpuMaxRenderTargets);
    // With null colours the slots stay 0 while the count is kept.
    if (colours != nullptr) std::copy(colours, colours + b.colourCount, b.colours);
    b.depth = depth;
    s_->Changed(kTargets);
}

// ---- Clears, draws and the present ----------------------------------------------------------

void GpuFrameSkipDevice::ClearRenderTarget(const float rgba[4]) {
    State& s = *s_;
    // Without keys the clear goes straight through, but the targets still need new labels, or a
    // later comparison would trust old ones.
    if (s.mode == Mode::Pause || s.KeysFull()) {
        s.Apply(s.app);
        s.inner->ClearRenderTarget(rgba);
        s.FreshLabels();
        return;
    }
    // A clear depends on nothing bound but the targets (it ignores the scissor and the masks).
    GpuHandle ts[kGpuMaxRenderTargets];
    const int32_t n = s.TargetsOf(s.app, ts);
    uint64_t key = gpu_hash::Bytes(rgba, sizeof(float) * 4, 0xC1EA7);
    // The targets enter by id, with 0 for the back buffer, so the same colour cleared into another
    // target gives another key.
    for (int32_t i = 0; i < n; ++i) key = gpu_hash::Mix(key, s.IdOf(ts[i]));
    // Tracking and key come before the decision, because either can end the holding back. This
    // clear then runs directly, after the replay of the earlier calls.
    s.TrackClear(key);
    s.PushKey(key);
    if (s.diverged || s.unsafe) s.GoLive();
    if (s.mode == Mode::Record) {
        Cmd cmd;
        cmd.op = Op::ClearColour;
        cmd.state = s.Snapshot();
        std::copy(rgba, rgba + 4, cmd.values);
        s.cmds.push_back(cmd);
    } else {
        s.Apply(s.app);
        s.inner->ClearRenderTarget(rgba);
    }
}

void GpuFrameSkipDevice::ClearDepthStencil(float depth, uint8_t stencil) {
    State& s = *s_;
    if (s.mode == Mode::Pause || s.KeysFull()) {
        s.Apply(s.app);
        s.inner->ClearDepthStencil(depth, stencil);
        return;
    }
    const GpuHandle owner = s.DepthOf(s.app);
    uint64_t key = gpu_hash::Mix(s.IdOf(owner), 0xDE7);
    // The stencil value enters as the seed of the hash, so one call covers both values.
    key = gpu_hash::Mix(key, gpu_hash::Bytes(&depth, sizeof depth, stencil));
    // Noted before later draws are tracked: from now on their depth and stencil tests against this
    // owner read values from this frame.
    if (owner != 0) s.depthCleared.push_back(owner);
    s.PushKey(key);
    if (s.diverged || s.unsafe) s.GoLive();
    if (s.mode == Mode::Record) {
        Cmd cmd;
        cmd.op = Op::ClearDepth;
        cmd.state = s.Snapshot();
        cmd.values[0] = depth;
        cmd.stencil = stencil;
        s.cmds.push_back(cmd);
    } else {
        s.Apply(s.app);
        s.inner->ClearDepthStencil(depth, stencil);
    }
}

void GpuFrameSkipDevice::Draw(uint32_t count, uint32_t start) {
    State& s = *s_;
    if (s.mode == Mode::Pause || s.KeysFull()) {
        s.LiveDraw(count, start);
        s.FreshLabels();
        return;
    }
    Obj* vb = s.Find(s.app.vertexBuffer, Kind::Buffer);
    std::pair<uint32_t, uint32_t> range{0, 0};
    uint64_t vertexHash = 0;
    if (vb != nullptr) {
        range = s.DrawnRange(*vb, count, start);
        // Hashed afresh for each draw instead of through ContentHash, since a draw usually reads a
        // small part of the buffer. An empty range still gives a definite hash.
        vertexHash = gpu_hash::Bytes(vb->shadow.data() + range.first, range.second);
    }
    // The key has to be made before TrackDraw, which changes the labels of the targets that this
    // draw may also sample.
    const uint64_t key = s.DrawKey(count, vertexHash);
    s.TrackDraw(key);
    s.PushKey(key);
    if (s.diverged || s.unsafe) s.GoLive();
    if (s.mode != Mode::Record) {
        s.LiveDraw(count, start);
        return;
    }
    s.HoldConstants();
    Cmd cmd;
    cmd.op = Op::Draw;
    cmd.state = s.Snapshot();
    cmd.count = count;
    cmd.start = start;
    // The device's copy is behind, so the drawn bytes are kept as they are now; the game may
    // overwrite them before a replay. If the copy is whole, later writes go to the shadow and
    // leave it as this draw needs it.
    if (vb != nullptr && vb->realVersion != vb->version) {
        cmd.captured = true;
        cmd.buffer = s.app.vertexBuffer;
        cmd.at = range.first;
        cmd.size = range.second;
        cmd.version = vb->version;
        cmd.arena = s.Keep(vb->shadow.data() + range.first, range.second);
    }
    s.cmds.push_back(cmd);
}

HResult GpuFrameSkipDevice::Present(int32_t interval) {
    State& s = *s_;
    // The device is not called at all for a left-out frame, so its last picture stays. The caller
    // gets success as if it had been shown.
    if (s.Skippable()) {
        ++s.stats.skipped;
        s.EndFrame(true, true);
        return HR_S_OK;
    }
    // Read before the present, so a loss reported while it runs still forces the next frame to be
    // shown.
    s.seenEpoch = g_pictureEpoch;
    s.GoLive();
    const HResult hr = s.inner->Present(interval);
    ++s.stats.presented;
    s.EndFrame(false, !HR_Failed(hr));
    return hr;
}

bool GpuFrameSkipDevice::CanPresentTexture(GpuHandle texture) const {
    const GpuTexturePresenter* inner = GpuDevice_Presenter(s_->inner.get());
    return inner != nullptr && inner->CanPresentTexture(texture);
}

// The picture comes from a texture whose draws are in the frame's keys: a frame left out
// would have put the same pixels in it.
HResult GpuFrameSkipDevice::PresentTexture(GpuHandle texture, int32_t interval) {
    State& s = *s_;
    // Refused before anything is touched: the frame stays open with its held calls, and the caller
    // can still end it with Present.
    if (!CanPresentTexture(texture)) return HR_E_NOTIMPL;
    if (s.Skippable()) {
        ++s.stats.skipped;
        s.EndFrame(true, true);
        return HR_S_OK;
    }
    s.seenEpoch = g_pictureEpoch;
    s.GoLive();
    // The presenter cannot be null here, since CanPresentTexture has already found one.
    const HResult hr = GpuDevice_Presenter(s.inner.get())->PresentTexture(texture, interval);
    ++s.stats.presented;
    s.EndFrame(false, !HR_Failed(hr));
    return hr;
}

std::unique_ptr<GpuDevice> GpuFrameSkip_Wrap(std::unique_ptr<GpuDevice> inner) {
    // Passes a missing device on as null, so the caller tests one result for both steps.
    if (inner == nullptr) return nullptr;
    return std::make_unique<GpuFrameSkipDevice>(std::move(inner));
}

void GpuFrameSkip_PictureLost() {
    // Held frames are not touched. Each wrapper notices the new number at its next present and
    // shows that frame even if the keys match.
    ++g_pictureEpoch;
}
