/*
 * Packs the local devices into a bit layout built from labels and key codes, and unpacks any
 * player's bytes into script members. Definitions are sorted by key code, and both directions walk
 * that list adding up field widths, so no offsets are stored. One shared state object holds the
 * layout, the mocks and the buffers. The layout has to be settled before
 * Rollback_AllocatePlayerInputs sizes the buffers from it. After that a frame's bytes arrive in
 * the sync buffer, a commit spreads them over the players, and Rollback_GetInput compares a
 * player's current and previous bits to find presses and releases.
 */
#include "multiplayer/rollback_input.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "io/gamepad.h"
#include "io/input_state.h"
#include "multiplayer/game_input.h"

namespace {

// Widths are the bit lengths of the largest numbers the fields store.
int32_t BitLength(uint32_t n) {
    // Zero takes 0 bits. 250 becomes 0 after eight halvings, so it takes 8.
    int32_t bits = 0;
    while (n != 0) {
        ++bits;
        n >>= 1;
    }
    return bits;
}
// 250 needs 8 bits (up to 255), 500 needs 9 (up to 511) and 16000 needs 14 (up to 16383). The
// first two are also the scale factors in Rollback_StoredNumber and Rollback_ReadBack, so a change
// must be made in all three places.
const int32_t kTriggerBits = BitLength(250);
const int32_t kAxisBits = BitLength(500);
const int32_t kWindowBits = BitLength(16000);

// Both buffers hold inputSize bytes in the same layout, so one bit position names the same field
// in either.
struct PlayerInputs {
    std::vector<uint8_t> current;
    std::vector<uint8_t> previous;
};

struct RollbackInputState {
    std::vector<InputDefinition> definitions;
    // Bytes per player, rounded up from the bit total of the definitions.
    int32_t inputSize = 0;
    // Keyed by player id. These lists take no room in the bit layout, because they are read from
    // the devices at the moment a script asks.
    std::map<int32_t, std::vector<InputDefinition>> mocks;
    int32_t players = 0;
    std::vector<uint8_t> local;
    std::vector<PlayerInputs> perPlayer;
    // The players' slices lie one after another: player p starts at p * inputSize. lastSync has
    // the same shape.
    std::vector<uint8_t> sync;
    std::vector<uint8_t> lastSync;
};

RollbackInputState& State() {
    // Built on first use, so no other static object has to be constructed before it.
    static RollbackInputState state;
    return state;
}

// Makes a zero-filled buffer of size bytes, anew only when the size changed.
void Size(std::vector<uint8_t>& bytes, size_t size) {
    // A buffer of the right size keeps its contents, so allocating again with the same layout and
    // player count does not wipe the last frame's input.
    if (bytes.size() != size) bytes.assign(size, 0);
}

CGamepad* Pad0() {
    // Local input comes from the gamepad in slot 0. Callers must handle null when there is none.
    return Gamepad_Count() > 0 ? Gamepad_Slot(0) : nullptr;
}

// The device value a definition gathers (0 when its source is unavailable).
double SourceValue(int32_t code) {
    const MouseDeviceState& mouse = IO_State().devices[0];
    CGamepad* pad = Pad0();
    int32_t roomX = 0, roomY = 0;
    switch (Rollback_InputClassOf(code)) {
        case RollbackInputClass::MouseButton:
            return IO_Mouse_Button_Down(code, 0) ? 1 : 0;
        case RollbackInputClass::PadButton:
            return pad != nullptr && pad->ButtonDown(Gamepad_MapButton(0, code)) ? 1 : 0;
        case RollbackInputClass::PadTrigger:
            return pad != nullptr ? pad->ButtonValue(Gamepad_MapButton(0, code)) : 0;
        case RollbackInputClass::PadAxis:
            // -1 is the value Rollback_StoredNumber turns into 0, the same bits that
            // Rollback_GatherLocalInput leaves when it skips a field without a source.
            return pad != nullptr ? pad->AxisValue(Gamepad_MapAxis(0, code)) : -1;
        case RollbackInputClass::RoomX:
            View_WindowToRoom(mouse.x, 0, &roomX, &roomY);
            return roomX;
        case RollbackInputClass::RoomY:
            View_WindowToRoom(0, mouse.y, &roomX, &roomY);
            return roomY;
        case RollbackInputClass::WindowX:
            return mouse.x;
        case RollbackInputClass::WindowY:
            return mouse.y;
        case RollbackInputClass::WheelUp:
            return IO_Mouse_Wheel_Up(0) ? 1 : 0;
        case RollbackInputClass::WheelDown:
            return IO_Mouse_Wheel_Down(0) ? 1 : 0;
        case RollbackInputClass::Key:
            // Key is the class for every unlisted code, so the range test keeps numbers that are
            // no key index away from IO_Key_Down; they read as not held.
            return code >= 0 && code <= 255 && IO_Key_Down(code) ? 1 : 0;
    }
    return 0;
}

bool HasSource(int32_t code) {
    const RollbackInputClass c = Rollback_InputClassOf(code);
    // Of the classes only the three gamepad ones can lack a device.
    const bool pad = c == RollbackInputClass::PadButton || c == RollbackInputClass::PadTrigger ||
                     c == RollbackInputClass::PadAxis;
    return !pad || Pad0() != nullptr;
}

bool IsValueKindReal(const RValue* v) {
    return v->kind == VALUE_NUMBER;
}

// Appends (label, value) to the list being built, with the checks and the console line.
void AddDefinition(std::vector<InputDefinition>& list, std::unordered_set<int32_t>& seen, int32_t& bits,
                   const char* label, double value) {
    // The fraction is cut off before the duplicate check, so 65 and 65.9 count as the same
    // constant.
    const auto code = static_cast<int32_t>(value);
    // The set spans the whole declaration, so a code may not appear under two labels either. One
    // label with several different codes is allowed.
    if (!seen.insert(code).second) {
        Runtime_Error("Input definition contains constant %d twice which is not allowed.", code);
        return;
    }
    // The total already includes this field when it is printed below.
    bits += Rollback_InputWidth(code);
    OutputConsole_Printf("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, code,
                         bits);
    list.push_back(InputDefinition{label, code});
}

// The members of a struct in the order of its variable table.
std::vector<std::pair<int32_t, RValue*>> Members(QBObjectBase* object) {
    // The pairs point at the struct's own cells, so the list may be used only while the struct is
    // alive and its members are unchanged.
    std::vector<std::pair<int32_t, RValue*>> members;
    if (object->members != nullptr)
        object->members->ForEach([&members](int32_t id, RValue* cell) {
            // Members that are present in the table but unset are left out, so callers need not
            // test for them.
            if (cell != nullptr && Value_Kind(cell) != VALUE_UNSET) members.emplace_back(id, cell);
        });
    return members;
}

// The members a GetInput call sets, with the first-non-zero-wins rule.
class LabelSetter {
public:
    explicit LabelSetter(QBObjectBase* target) : target_(target) {}
    void Set(const std::string& label, double value) {
        // The first value for a label is written even if it is 0, and a later one replaces it only
        // while the stored value is 0. With "up" on codes 38 and 87 and only 87 held, 38 writes 0
        // and 87 then writes 1. With both held, the second call returns early.
        auto [it, fresh] = values_.emplace(label, value);
        if (!fresh) {
            if (it->second != 0) return;
            it->second = value;
        }
        target_->AddReal(label.c_str(), value, 0);
    }

private:
    QBObjectBase* target_;
    // Keyed by the full member name, so "up", "up_pressed" and "up_released" are merged
    // independently of each other.
    std::unordered_map<std::string, double> values_;
};

bool BitAt(const std::vector<uint8_t>& bytes, int32_t position) {
    // Bits count from the lowest of each byte: position 10 is bit 2 of byte 1. A position past the
    // end reads as not set.
    const size_t byte = static_cast<size_t>(position / 8);
    return byte < bytes.size() && ((bytes[byte] >> (position % 8)) & 1) != 0;
}

// Overwrites members straight from the local devices (mock input of a sync test).
void ApplyMock(QBObjectBase* target, const InputDefinition& d) {
    const std::string& l = d.label;
    const int32_t code = d.keyCode;
    // Writes to the struct directly instead of through LabelSetter, so a mock value replaces the
    // unpacked one even when it is false.
    auto triple = [&](bool held, bool pressed, bool released) {
        target->AddBool(l.c_str(), held, 0);
        target->AddBool((l + "_pressed").c_str(), pressed, 0);
        target->AddBool((l + "_released").c_str(), released, 0);
    };
    CGamepad* pad = Pad0();
    const MouseDeviceState& mouse = IO_State().devices[0];
    int32_t roomX = 0, roomY = 0;
    switch (Rollback_InputClassOf(code)) {
        case RollbackInputClass::MouseButton:
            triple(IO_Mouse_Button_Down(code, 0), IO_Mouse_Button_Pressed(code, 0),
                   IO_Mouse_Button_Released(code, 0));
            break;
        case RollbackInputClass::PadButton:
            // Without a gamepad nothing is written, and the members unpacked from the player's
            // bytes keep their values. The trigger and axis cases do the same.
            if (pad != nullptr) {
                const int32_t b = Gamepad_MapButton(0, code);
                triple(pad->ButtonDown(b), pad->ButtonPressed(b), pad->ButtonReleased(b));
            }
            break;
        case RollbackInputClass::PadTrigger:
            if (pad != nullptr) target->AddReal(l.c_str(), pad->ButtonValue(Gamepad_MapButton(0, code)), 0);
            break;
        case RollbackInputClass::PadAxis:
            if (pad != nullptr) target->AddReal(l.c_str(), pad->AxisValue(Gamepad_MapAxis(0, code)), 0);
            break;
        case RollbackInputClass::RoomX:
        case RollbackInputClass::RoomY:
            View_WindowToRoom(mouse.x, mouse.y, &roomX, &roomY);
            // One conversion yields both coordinates; the code then picks which of them belongs to
            // this label.
            target->AddReal(l.c_str(), code == 40960 ? roomX : roomY, 0);
            break;
        case RollbackInputClass::WindowX:
            target->AddReal(l.c_str(), mouse.x, 0);
            break;
        case RollbackInputClass::WindowY:
            target->AddReal(l.c_str(), mouse.y, 0);
            break;
        default:
            triple(IO_Key_Down(code), IO_Key_Pressed(code), IO_Key_Released(code));
            break;
    }
}

}  // namespace

RollbackInputClass Rollback_InputClassOf(int32_t code) {
    if (code >= 1 && code <= 5) return RollbackInputClass::MouseButton;
    // The two codes missing between these ranges, 32775 and 32776, are the analogue triggers
    // tested next.
    if ((code >= 32769 && code <= 32774) || (code >= 32777 && code <= 32784))
        return RollbackInputClass::PadButton;
    if (code == 32775 || code == 32776) return RollbackInputClass::PadTrigger;
    if (code >= 32785 && code <= 32788) return RollbackInputClass::PadAxis;
    switch (code) {
        case 40960:
            return RollbackInputClass::RoomX;
        case 40961:
            return RollbackInputClass::RoomY;
        case 40962:
            return RollbackInputClass::WindowX;
        case 40963:
            return RollbackInputClass::WindowY;
        case 40964:
            return RollbackInputClass::WheelUp;
        case 40965:
            return RollbackInputClass::WheelDown;
        default:
            // The fallback has no range limit, so negative and unknown codes land here as well and
            // take one bit.
            return RollbackInputClass::Key;
    }
}

int32_t Rollback_InputWidth(int32_t code) {
    // The width depends on the code alone. That lets the packing and the unpacking side work out
    // the same positions from the same definitions.
    switch (Rollback_InputClassOf(code)) {
        case RollbackInputClass::PadTrigger:
            return kTriggerBits;
        case RollbackInputClass::PadAxis:
            return kAxisBits;
        case RollbackInputClass::RoomX:
        case RollbackInputClass::RoomY:
            // Room coordinates can be negative or large, so they keep a whole signed 32-bit
            // number.
            return 32;
        case RollbackInputClass::WindowX:
        case RollbackInputClass::WindowY:
            return kWindowBits;
        default:
            return 1;
    }
}

uint32_t Rollback_StoredNumber(int32_t code, double v) {
    switch (Rollback_InputClassOf(code)) {
        case RollbackInputClass::PadTrigger:
            // The clamp keeps the result within 0..250. The fraction is cut off: 0.5 gives 125 and
            // reads back as 0.5, while 0.333 gives 83 and reads back as 0.332.
            return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 250);
        case RollbackInputClass::PadAxis:
            // Shifts -1..1 to 0..500 so that no sign is needed: -1 gives 0, a centred axis gives
            // 250 and 1 gives 500. Reading back 375 gives 375 / 500 * 2 - 1 = 0.5.
            return static_cast<uint32_t>((std::clamp(v, -1.0, 1.0) + 1) * 500 * 0.5);
        case RollbackInputClass::RoomX:
        case RollbackInputClass::RoomY:
            // Going through the signed type first makes a negative coordinate wrap in two's
            // complement: -5 is stored as 4294967291, and the signed cast in Rollback_ReadBack
            // turns it into -5 again.
            return static_cast<uint32_t>(static_cast<int32_t>(v));
        case RollbackInputClass::WindowX:
        case RollbackInputClass::WindowY:
            // The mask is 16383, which keeps the 14 low bits, exactly what the field has room for.
            return static_cast<uint32_t>(static_cast<int32_t>(v)) & ((1u << kWindowBits) - 1);
        default:
            return v != 0 ? 1 : 0;
    }
}

double Rollback_ReadBack(int32_t code, uint32_t number) {
    switch (Rollback_InputClassOf(code)) {
        case RollbackInputClass::PadTrigger:
            return number / 250.0;
        case RollbackInputClass::PadAxis:
            return number / 500.0 * 2 - 1;
        case RollbackInputClass::RoomX:
        case RollbackInputClass::RoomY:
            // Reads the 32 bits as signed again, the counterpart of the cast on the storing side.
            return static_cast<int32_t>(number);
        default:
            return number;
    }
}

void Rollback_WriteBits(uint8_t* bytes, int32_t position, int32_t width, uint32_t number) {
    for (int32_t i = 0; i < width; ++i) {
        // Only ones are written, so the field must be zero beforehand; a 0 bit does not clear what
        // is already there.
        if (((number >> (width - 1 - i)) & 1) == 0) continue;
        // The number's highest bit takes the lowest position. Writing 250 in 9 bits (011111010) at
        // position 3 sets positions 4 to 8 and 10, which makes byte 0 equal 0xF0 and byte 1 equal
        // 0x05.
        const int32_t bit = position + i;
        bytes[bit / 8] = static_cast<uint8_t>(bytes[bit / 8] | (1u << (bit % 8)));
    }
}

uint32_t Rollback_ReadBits(const uint8_t* bytes, int32_t code, int32_t* position) {
    // The width comes from the code, not from the buffer's length, so the caller must first make
    // sure that the whole field lies inside the buffer, as Rollback_GetInput does.
    const int32_t width = Rollback_InputWidth(code);
    uint32_t number = 0;
    for (int32_t i = 0; i < width; ++i) {
        const int32_t bit = *position + i;
        // Shifting left before adding a bit rebuilds the number from its highest bit down, in the
        // order Rollback_WriteBits laid it out.
        number = (number << 1) | ((bytes[bit / 8] >> (bit % 8)) & 1u);
    }
    *position += width;
    return number;
}

void Rollback_DefineInput(QBObjectBase* definition) {
    if (definition == nullptr || definition->members == nullptr) {
        Runtime_Error("Empty input definition.");
        return;
    }
    RollbackInputState& s = State();
    s.definitions.clear();
    std::unordered_set<int32_t> seen;
    int32_t bits = 0;
    for (const auto& [id, value] : Members(definition)) {
        const char* label = Variable_GetNameById(id);
        if (IsValueKindReal(value)) {
            AddDefinition(s.definitions, seen, bits, label, value->real);
            continue;
        }
        if (value->kind != VALUE_ARRAY) {
            Runtime_Error("Input definition with label %s is not a real value or array of reals.", label);
            return;
        }
        RefDynamicArrayOfRValue* array = value->arr;
        // Each element becomes a definition of its own under the shared label, and LabelSetter
        // later merges their values. A null or empty array adds nothing.
        for (int32_t i = 0; array != nullptr && i < array->length; ++i) {
            if (!IsValueKindReal(&array->elements[i])) {
                Runtime_Error("Input definition with label %s is not a real value or array of reals.", label);
                return;
            }
            AddDefinition(s.definitions, seen, bits, label, array->elements[i].real);
        }
    }
    // A frame's record carries at most 30 bytes per player.
    const int32_t size = (bits + 7) / 8;
    // The bit total is rounded up to whole bytes, so 12 bits need (12 + 7) / 8 = 2.
    if (size > GAMEINPUT_CAPACITY) {
        Runtime_Error("Input definition needs %d bytes, more than the %d a frame can carry.", size,
                      GAMEINPUT_CAPACITY);
        return;
    }
    // Sorting makes the layout depend on which codes are declared and not on the order in which
    // the variable table yields the members.
    std::stable_sort(
        s.definitions.begin(), s.definitions.end(),
        [](const InputDefinition& a, const InputDefinition& b) { return a.keyCode < b.keyCode; });
    s.inputSize = size;
}

void Rollback_DefineMockInput(int32_t playerId, QBObjectBase* definition) {
    if (definition == nullptr || definition->members == nullptr) {
        Runtime_Error("Empty mock input definition for player_id %d.", playerId);
        return;
    }
    // Collected apart and stored only at the end, so a refused declaration leaves the player's
    // earlier mock list in place.
    std::vector<InputDefinition> list;
    for (const auto& [id, value] : Members(definition)) {
        // Arrays are not accepted here, unlike in Rollback_DefineInput. Codes may repeat, since no
        // duplicate check is made and mocks take no bits.
        if (value->kind != VALUE_NUMBER) {
            Runtime_Error("Mock definition contains non-real value.");
            return;
        }
        const char* label = Variable_GetNameById(id);
        const auto code = static_cast<int32_t>(value->real);
        OutputConsole_Printf("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n",
                             label, code, playerId);
        list.push_back(InputDefinition{label, code});
    }
    State().mocks[playerId] = std::move(list);
}

void Rollback_DefaultInputMap() {
    RollbackInputState& s = State();
    // A list the game has already declared wins over the defaults.
    if (!s.definitions.empty()) return;
    s.definitions = {{"w", 87}, {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
                     {"c", 67}, {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
    std::stable_sort(
        s.definitions.begin(), s.definitions.end(),
        [](const InputDefinition& a, const InputDefinition& b) { return a.keyCode < b.keyCode; });
    // Twelve keys of one bit each, which makes 2 bytes. The 12 has to follow the length of the
    // list above.
    s.inputSize = (12 + 7) / 8;
}

const std::vector<InputDefinition>& Rollback_InputDefinitions() {
    return State().definitions;
}

int32_t Rollback_InputSize() {
    return State().inputSize;
}

const std::vector<uint8_t>& Rollback_GatherLocalInput() {
    RollbackInputState& s = State();
    // Clears the bits of the previous tick. Rollback_WriteBits only sets ones, so without this a
    // released key would stay held.
    s.local.assign(static_cast<size_t>(s.inputSize), 0);
    int32_t position = 0;
    for (const InputDefinition& d : s.definitions) {
        const int32_t width = Rollback_InputWidth(d.keyCode);
        if (HasSource(d.keyCode) && position + width <= s.inputSize * 8)
            Rollback_WriteBits(s.local.data(), position, width,
                               Rollback_StoredNumber(d.keyCode, SourceValue(d.keyCode)));
        // Advances for skipped fields too; otherwise unplugging a gamepad would shift every field
        // behind it.
        position += width;
    }
    return s.local;
}

void Rollback_AllocatePlayerInputs(int32_t players) {
    RollbackInputState& s = State();
    // A negative count is treated as no players, which leaves the buffers below empty.
    s.players = players > 0 ? players : 0;
    const auto size = static_cast<size_t>(s.inputSize);
    Size(s.local, size);
    s.perPlayer.resize(static_cast<size_t>(s.players));
    for (PlayerInputs& p : s.perPlayer) {
        Size(p.current, size);
        Size(p.previous, size);
    }
    // With 3 players of 2 bytes this is 6 bytes, and player 2 begins at byte 4.
    Size(s.sync, size * static_cast<size_t>(s.players));
    Size(s.lastSync, size * static_cast<size_t>(s.players));
}

int32_t Rollback_InputPlayers() {
    return State().players;
}

std::vector<uint8_t>& Rollback_SyncInput() {
    return State().sync;
}

std::vector<uint8_t>& Rollback_LastSyncInput() {
    return State().lastSync;
}

void Rollback_CommitFrameInputs() {
    RollbackInputState& s = State();
    const auto size = static_cast<size_t>(s.inputSize);
    for (size_t p = 0; p < s.perPlayer.size(); ++p) {
        const size_t at = p * size;
        // Stops when a buffer is shorter than the layout asks for, instead of copying past its
        // end.
        if (at + size > s.sync.size() || at + size > s.lastSync.size()) break;
        // Previous is taken from lastSync and not from the player's own current bytes. After a
        // state is restored lastSync holds the restored frame's input, so presses and releases are
        // worked out against that frame.
        std::memcpy(s.perPlayer[p].previous.data(), s.lastSync.data() + at, size);
        std::memcpy(s.perPlayer[p].current.data(), s.sync.data() + at, size);
    }
    // Has to come after the loop, which still needs the old contents for the previous bytes.
    s.lastSync = s.sync;
}

bool Rollback_TakeFrameInputs(const uint8_t* bytes, size_t size) {
    RollbackInputState& s = State();
    const size_t expected = static_cast<size_t>(s.inputSize) * static_cast<size_t>(s.players);
    // Null is accepted only with size 0, and then only if nothing is expected: no players or an
    // empty layout.
    if (size != expected || (size > 0 && bytes == nullptr)) return false;
    s.sync.assign(bytes, bytes + size);
    Rollback_CommitFrameInputs();
    return true;
}

void Rollback_GetInput(int32_t playerId, bool syncTest, RValue* result) {
    // Made before the range check, so result holds a struct, though an empty one, even for a
    // player out of range.
    Struct_Create(result);
    QBObjectBase* target = result->obj;
    RollbackInputState& s = State();
    if (playerId < 0 || playerId >= s.players || static_cast<size_t>(playerId) >= s.perPlayer.size()) {
        Runtime_Error("Input player_id %d is out of range.", playerId);
        return;
    }
    const PlayerInputs& p = s.perPlayer[static_cast<size_t>(playerId)];
    LabelSetter set(target);
    int32_t position = 0;
    for (const InputDefinition& d : s.definitions) {
        const int32_t width = Rollback_InputWidth(d.keyCode);
        // Ends the unpacking when the buffer is too short for the next field; the remaining labels
        // get no member.
        if (position + width > static_cast<int32_t>(p.current.size()) * 8) break;
        if (width > 1) {
            // Rollback_ReadBits moves position itself, so this branch must skip the increment at
            // the end of the loop. Fields wider than one bit get no pressed or released member.
            set.Set(d.label,
                    Rollback_ReadBack(d.keyCode, Rollback_ReadBits(p.current.data(), d.keyCode, &position)));
            continue;
        }
        const bool held = BitAt(p.current, position);
        const bool before = BitAt(p.previous, position);
        set.Set(d.label, held ? 1 : 0);
        // Pressed means held now but not in the previous frame, and released is the reverse. A key
        // held in both frames has held 1 and the other two 0.
        set.Set(d.label + "_pressed", held && !before ? 1 : 0);
        set.Set(d.label + "_released", before && !held ? 1 : 0);
        ++position;
    }
    if (!syncTest) return;
    // Mocks run after the unpacking, so for a shared label the local device's value is the one
    // that stays.
    const auto mock = s.mocks.find(playerId);
    if (mock == s.mocks.end()) return;
    for (const InputDefinition& d : mock->second) ApplyMock(target, d);
}

void Rollback_ClearPlayerInputs() {
    RollbackInputState& s = State();
    // The layout and the local, sync and lastSync buffers are left alone. The next
    // Rollback_AllocatePlayerInputs rebuilds the per-player entries from them.
    s.mocks.clear();
    s.perPlayer.clear();
    s.players = 0;
}

void Rollback_ResetInputForTest() {
    State() = RollbackInputState{};
}
