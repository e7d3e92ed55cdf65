// What the developer console's scripts and its object share: the log entry types and message
// kinds, the skin lookup with the built-in "default-dark" values behind it, the log's size
// limit and small text helpers. Main thread only, like every compiled function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code/struct.h"
#include "qvl.h"

namespace ezconsole {

// Log entry types (the colour each takes comes from the skin).
constexpr int64_t kCommon = 0, kError = 1, kWarning = 2, kInfo = 3;

// The console's fixed messages.
constexpr int64_t kWelcome = 0, kTooFewArgs = 1, kTooManyArgs = 2, kNotACommand = 3, kNoParam = 4, kHelpHint = 5,
                  kNotExists = 6, kNoCallback = 7;

// The console object's index.
constexpr double kObject = 137;
// The skin the console uses.
constexpr const char* kSelectedSkin = "default-dark";
// The log keeps its newest entries only: a game that logs every frame would otherwise grow
// it (and the work of each redraw) without end.
constexpr int32_t kLogMaxEntries = 1000;

// The text a string value holds; "" for any other value.
std::string Text(const RValue& v);
// The same without a copy (valid while the value holds its string).
std::string_view TextView(const RValue& v);
// out := the text as a new string value.
Local& SetText(Local& out, const std::string& text);
// True for a value of one of the runtime's number kinds.
bool IsNumber(const RValue& v);

// out := key of the selected skin record; a key the skin lacks (or a skin that is missing)
// takes the value the built-in "default-dark" skin gives it.
RValue* Skin_Get(CompiledFrame& f, const char* key, Local& out);
// The built-in "default-dark" value of key (undefined for a key no skin has).
void Skin_Default(const char* key, Local& out);

// A panel size from a skin size: above 1 pixels, else that fraction of base, rounded.
double Skin_Size(double skinValue, double base);
// The panel's top-left corner for an anchor: corners 0 to 3, an [x, y] array, any other
// value top-left.
void Anchor_Place(CompiledFrame& f, const RValue& anchor, double width, double height, double windowW,
                  double windowH, double* x, double* y);

// console_write_log(text, type).
void Log(CompiledFrame& f, const std::string& text, int64_t type);
// console_get_message(kind, name, given, min, max) as text.
std::string Message(int64_t kind, const std::string& name, const std::string& given = "0",
                    const std::string& min = "0", const std::string& max = "1");

// `text` split at every single blank; empty pieces stay.
std::vector<std::string> SplitBlanks(const std::string& text);

// Calls a set callback slot (true by the runtime's truth rule) with no arguments and
// `self` as self; the result is dropped.
void CallSlot(CompiledFrame& f, QBObjectBase* self, const SlotRef& slot);

// The console object's log redraw is due: its next draw (or whatever needs the log's height
// first) redraws it, so a burst of writes costs one redraw.
void MarkLogDirty(QBObjectBase* console);
// The log redraw's measured message heights are dropped: a console made or cleaned up
// measures its messages afresh.
void ForgetMessageHeights();

}  // namespace ezconsole
