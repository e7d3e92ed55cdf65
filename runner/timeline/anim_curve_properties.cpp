/*
 * Lets scripts read and write curves, channels and points through tables of name, getter and
 * setter, which the Setup functions bind to each new object. A getter finds the index in args[0];
 * a setter finds the value in args[0] and the index in args[1], where kWhole stands for the
 * property as a whole. List writes are checked in full into a local vector before the object is
 * touched. The setters for names and numbers end by marking the object changed.
 */
#include "timeline/anim_curve_properties.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/argument_check.h"
#include "timeline/anim_curve.h"
#include "timeline/property_support.h"

using namespace seqprop;

namespace {

QBObjectBase* g_curvePrototype = nullptr;
QBObjectBase* g_channelPrototype = nullptr;
QBObjectBase* g_pointPrototype = nullptr;

// Clears the caches when the collector shuts down, so that a later Setup finds null instead of a
// pointer from before the shutdown.
void ForgetCurvePrototypes() {
    g_curvePrototype = g_channelPrototype = g_pointPrototype = nullptr;
}

// These casts check nothing. They hold because each getter and setter sits in a property table
// that is bound to its own class alone.
CAnimCurve* Curve(QBObjectBase* self) {
    return static_cast<CAnimCurve*>(self);
}
CAnimCurveChannel* Channel(QBObjectBase* self) {
    return static_cast<CAnimCurveChannel*>(self);
}
CCurvePoint* Point(QBObjectBase* self) {
    return static_cast<CCurvePoint*>(self);
}

// A missing name reads as empty text, so a script cannot tell an unnamed object from one whose
// name is the empty string.
void NameOut(RValue* result, const std::optional<std::string>& name) {
    Value_SetString(result, name ? name->c_str() : "");
}

// Whole read: a new array of the objects; indexed read: the one at index, checked.
template <class T>
void ListOut(RValue* result, const std::vector<T*>& objects, int64_t index) {
    // kWhole has to be let through before the range test. The test works on the 64-bit index, so
    // 4294967296 is refused instead of being narrowed to 0; with 3 objects, 0 to 2 pass.
    if (index != kWhole) {
        const auto count = static_cast<int32_t>(objects.size());
        if (index < 0 || index >= count) {
            Runtime_Error("Trying to access entry %d in an array with %d elements",
                          static_cast<int32_t>(index), count);
            return;
        }
    }
    ObjectList(result, objects, index);
}

// The objects of a whole-array write, every element checked to be of kind. False (and no
// error) for a value that holds no array; false with the error for a bad array or element.
template <class T>
bool ListIn(const RValue* value, int32_t kind, const char* property, const char* what, std::vector<T*>* out) {
    RefDynamicArrayOfRValue* array = ArrayOf(value);
    if (array == nullptr) return false;
    if (array->length > 0 && array->elements == nullptr) {
        Runtime_Error("Invalid array passed to %s property", property);
        return false;
    }
    for (int32_t i = 0; i < array->length; ++i) {
        QBObjectBase* object = ObjectOfKind(Array_GetElementPtr(array, i), kind);
        if (object == nullptr) {
            Runtime_Error("Entry %d in array passed to %s property is not %s", i, property, what);
            return false;
        }
        // After a bad element, out still holds the entries before it. Both callers pass a local
        // vector and drop it on failure.
        out->push_back(static_cast<T*>(object));
    }
    // An empty array gets here with out still empty, so a script can assign an empty list.
    return true;
}

// ---- Curves -------------------------------------------------------------------------------

GETTER(CurveNameGet) {
    if (Scalar(IndexOf(args, 0))) NameOut(result, Curve(self)->name);
}
SETTER(CurveNameSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    CAnimCurve* curve = Curve(self);
    curve->name = std::string(Arg_GetString(args, 0));
    // Takes in any newer channel first, so the curve's own mark is the newest of all.
    curve->ChangedSince(curve->changeStamp);
    curve->MarkChanged();
}
GETTER(CurveChannelsGet) {
    ListOut(result, Curve(self)->channels, IndexOf(args, 0));
}
SETTER(CurveChannelsSet) {
    if (IndexOf(args, 1) != kWhole) {
        Runtime_Error("Can't currently set an individual element of the channels property");
        return;
    }
    std::vector<CAnimCurveChannel*> channels;
    if (!ListIn(&args[0], OBJECT_KIND_ANIM_CURVE_CHANNEL, "channels", "an animation curve channel",
                &channels))
        return;
    CAnimCurve* curve = Curve(self);
    // Nothing above has changed the curve, so a refused array leaves the old channels in place.
    curve->channels = std::move(channels);
    // Moving the vector tells the collector nothing, so each new reference from the curve to a
    // channel is reported one by one.
    for (CAnimCurveChannel* channel : curve->channels) GC_WriteBarrier(curve, channel);
    curve->ChangedSince(curve->changeStamp);
    curve->MarkChanged();
}

constexpr ObjectPropertySpec kCurveProperties[] = {
    {"name", CurveNameGet, CurveNameSet},
    {"channels", CurveChannelsGet, CurveChannelsSet},
};

// ---- Channels -----------------------------------------------------------------------------

GETTER(ChannelNameGet) {
    if (Scalar(IndexOf(args, 0))) NameOut(result, Channel(self)->name);
}
SETTER(ChannelNameSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    CAnimCurveChannel* channel = Channel(self);
    channel->name = std::string(Arg_GetString(args, 0));
    // A rebuild that is already due is done before the rename makes its own mark; the rename
    // itself clears no samples.
    if (channel->NeedsResample()) channel->Resample();
    channel->MarkChanged();
}

// Type and iterations: stored without a range check (an unknown type samples as linear);
// the samples are rebuilt on the next use.
template <int32_t CAnimCurveChannel::*Field>
GETTER(ChannelIntGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Channel(self)->*Field);
}
template <int32_t CAnimCurveChannel::*Field>
SETTER(ChannelIntSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    CAnimCurveChannel* channel = Channel(self);
    channel->*Field = Value_GetInt32(&args[0]);
    // Unlike a rename, this drops the samples, because they were made with the old type or
    // iteration count.
    channel->samples.clear();
    channel->MarkChanged();
}

GETTER(ChannelPointsGet) {
    ListOut(result, Channel(self)->points, IndexOf(args, 0));
}
SETTER(ChannelPointsSet) {
    if (IndexOf(args, 1) != kWhole) {
        Runtime_Error("Can't currently set an individual element of the points property");
        return;
    }
    std::vector<CCurvePoint*> points;
    if (!ListIn(&args[0], OBJECT_KIND_CURVE_POINT, "points", "a point", &points)) return;
    // No barrier or change mark is made here, unlike in the channels setter; handing the checked
    // list to SetPoints is the only step.
    Channel(self)->SetPoints(std::move(points));
}

// One template pair serves both type and iterations: the member pointer picks the field at compile
// time.
constexpr ObjectPropertySpec kChannelProperties[] = {
    {"name", ChannelNameGet, ChannelNameSet},
    {"type", ChannelIntGet<&CAnimCurveChannel::type>, ChannelIntSet<&CAnimCurveChannel::type>},
    {"iterations", ChannelIntGet<&CAnimCurveChannel::iterations>,
     ChannelIntSet<&CAnimCurveChannel::iterations>},
    {"points", ChannelPointsGet, ChannelPointsSet},
};

// ---- Points -------------------------------------------------------------------------------

template <float CCurvePoint::*Field>
GETTER(PointFloatGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Point(self)->*Field);
}
template <float CCurvePoint::*Field>
SETTER(PointFloatSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    Point(self)->*Field = Float(&args[0]);
    // The write reaches no channel from here; the point's own change mark is what records it.
    Point(self)->MarkChanged();
}

constexpr ObjectPropertySpec kPointProperties[] = {
    {"posx", PointFloatGet<&CCurvePoint::posx>, PointFloatSet<&CCurvePoint::posx>},
    {"value", PointFloatGet<&CCurvePoint::value>, PointFloatSet<&CCurvePoint::value>},
};

// N is taken from the array itself, so the count follows when rows are added to a table. The
// address of the cache is passed, not its value, so that objects of one class can share one
// prototype.
template <size_t N>
void Bind(QBObjectBase* object, QBObjectBase** cache, const char* classText, const char* prototypeText,
          const ObjectPropertySpec (&specs)[N]) {
    GC_AddShutdownHook(ForgetCurvePrototypes);
    object->InitManaged(cache, classText, prototypeText, specs, static_cast<int>(N));
}

}  // namespace

void AnimCurveProperties_Setup(CAnimCurve* curve) {
    Bind(curve, &g_curvePrototype, "AnimationCurve", "AnimationCurvePrototype", kCurveProperties);
}

void AnimCurveChannelProperties_Setup(CAnimCurveChannel* channel) {
    Bind(channel, &g_channelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
         kChannelProperties);
}

void CurvePointProperties_Setup(CCurvePoint* point) {
    Bind(point, &g_pointPrototype, "CurvePoint", "CurvePointPrototype", kPointProperties);
}
