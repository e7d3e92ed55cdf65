// The properties of keyframe data (by key class) and of evaluation nodes.
#include <cstring>
#include <string>

#include "code/argument_check.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/eval_node.h"
#include "timeline/property_support.h"
#include "timeline/sequence.h"
#include "timeline/sequence_properties.h"
#include "timeline/sequence_track.h"

using namespace seqprop;

namespace {


// An int field of a key class: a getter and a setter through a member pointer.
template <class T, int32_t T::*Field>
GETTER(IntGet) {
    // The cast to T is unchecked; it holds because each INT_PROPERTY row sits in the table of the
    // class it names.
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, static_cast<T*>(self)->*Field);
}
template <class T, int32_t T::*Field>
SETTER(IntSet) {
    // The number is stored as given. The setter does not look the index up, so a value such as -1
    // passes through.
    if (Scalar(IndexOf(args, 1))) static_cast<T*>(self)->*Field = Value_GetInt32(&args[0]);
}
// Builds one table row. The field is written once and used for both templates, so the getter and
// the setter cannot end up on different fields.
#define INT_PROPERTY(name, T, field) {name, IntGet<T, &T::field>, IntSet<T, &T::field>}

// ---- Curves of real and colour data -------------------------------------------------------

CAnimCurve* CurveOf(const CCurveTrackKey* d) {
    // The embedded curve wins over the stored id, which is looked up only when there is no
    // embedded one.
    if (d->embeddedCurve != nullptr) return d->embeddedCurve;
    return d->NamedCurve();
}
// Clears both sources that CurveOf consults. Dropping the embedded curve alone would let an older
// id take over.
void DropCurve(CCurveTrackKey* d) {
    d->embeddedCurve = nullptr;
    d->embeddedCurveFlag = 0;
    d->curve = -1;
    d->MarkChanged();
}
GETTER(CurveGet) {
    if (Scalar(IndexOf(args, 0))) SetObject(result, CurveOf(static_cast<CCurveTrackKey*>(self)));
}
SETTER(CurveSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    auto* d = static_cast<CCurveTrackKey*>(self);
    // Three cases follow: a value that is no curve object, a curve with id -1, which was not made
    // by the curve table, and a curve that carries a table id.
    auto* curve = static_cast<CAnimCurve*>(ObjectOfKind(&args[0], OBJECT_KIND_ANIM_CURVE));
    if (curve == nullptr) {
        // Anything else only re-checks the data's own curve id.
        if (d->NamedCurve() == nullptr) {
            Runtime_Error("Invalid curve passed to curve property of keyframe channel");
            return;
        }
        // The stored id is known to name a curve at this point, so removing the embedded one is
        // enough to make CurveOf return the named one.
        d->embeddedCurve = nullptr;
        d->embeddedCurveFlag = 0;
    } else if (curve->id == -1) {
        // Such a curve has no id that could be stored, so the key holds the object itself. The old
        // id stays in d->curve but is hidden while the embedded curve is set.
        d->SetEmbeddedCurve(curve);
        d->embeddedCurveFlag = 1;
    } else {
        // A table curve is remembered by its id alone. The embedded pointer must go, or CurveOf
        // would still prefer it: passing curve 5 leaves curve at 5 and the flag at 0.
        d->embeddedCurve = nullptr;
        d->embeddedCurveFlag = 0;
        d->curve = curve->id;
    }
    // All three successful cases end here; the error return skips it because it has changed
    // nothing.
    d->MarkChanged();
}

// ---- Per class ----------------------------------------------------------------------------

GETTER(ChannelGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, static_cast<CTrackKeyBase*>(self)->channel);
}
SETTER(ChannelSet) {
    if (Scalar(IndexOf(args, 1))) static_cast<CTrackKeyBase*>(self)->channel = Value_GetInt32(&args[0]);
}
// The first row of every key table below. It can be shared because channel is a field of
// CTrackKeyBase, the base that the cast goes to.
#define CHANNEL {"channel", ChannelGet, ChannelSet}

GETTER(BoolValueGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, static_cast<CBoolTrackKey*>(self)->value);
}
// The table for bool keys offers no curve, so unlike the real setter this one has nothing to
// detach and writes the field alone.
SETTER(BoolValueSet) {
    if (Scalar(IndexOf(args, 1))) static_cast<CBoolTrackKey*>(self)->value = Value_GetBool(&args[0]);
}
GETTER(RealValueGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, static_cast<CRealTrackKey*>(self)->value);
}
SETTER(RealValueSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    auto* d = static_cast<CRealTrackKey*>(self);
    d->value = Float(&args[0]);
    // A plain value detaches any curve set earlier, embedded or by id. DropCurve also makes the
    // change mark, so none is needed here.
    DropCurve(d);
}
GETTER(StringValueGet) {
    const auto& v = static_cast<CStringTrackKey*>(self)->value;
    if (Scalar(IndexOf(args, 0))) Value_SetString(result, v ? v->c_str() : "");
}
SETTER(StringValueSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    // A null text leaves the old value in place. An empty text is stored, though it reads back the
    // same as a value that was never set.
    if (const char* text = Arg_GetString(args, 0)) static_cast<CStringTrackKey*>(self)->value = std::string(text);
}

// Colours: [alpha, red, green, blue] from 0 to 1; packed red in bits 0-7, alpha 24-31.
constexpr int kPackedShift[4] = {24, 0, 8, 16};
GETTER(ColourGet) {
    const auto packed = static_cast<uint32_t>(static_cast<CColorTrackKey*>(self)->colour);
    float components[4];
    // Shifts each component down to the low byte and scales it to 0 to 1. For 0xFF0000FF the
    // shifts 24, 0, 8 and 16 give 255, 255, 0 and 0, so the script sees [1, 1, 0, 0], opaque red.
    for (int32_t i = 0; i < 4; ++i) components[i] = static_cast<float>((packed >> kPackedShift[i]) & 0xFFu) / 255.0f;
    const int64_t index = IndexOf(args, 0);
    if (index == kWhole) {
        RealList(result, components, 4);
    } else if (index < 0 || index > 3) {
        Runtime_Error("trying to access index %d from an array with 4 elements", static_cast<int32_t>(index));
    } else {
        Value_SetReal(result, components[index]);
    }
}
SETTER(ColourSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    auto* d = static_cast<CColorTrackKey*>(self);
    uint32_t packed = 0;
    if (Value_Kind(&args[0]) == VALUE_ARRAY) {
        RefDynamicArrayOfRValue* array = args[0].arr;
        // Tested before anything is packed, so an array of 3 or 5 elements raises the error and
        // the key keeps both its colour and its curve.
        if (array == nullptr || array->elements == nullptr || array->length != 4) {
            Runtime_Error("Invalid array passed to color property");
            return;
        }
        for (int32_t i = 0; i < 4; ++i) {
            // Scales to 0 to 255 and cuts off the fraction: 0.5 gives 127.5, is stored as 127 and
            // reads back as about 0.498. The cast goes through int32_t first because converting a
            // negative double such as -255.0 straight to unsigned is undefined. The mask keeps a
            // component from spilling into its neighbours.
            const auto byte = static_cast<uint32_t>(static_cast<int32_t>(Value_GetReal(Array_GetElementPtr(array, i)) * 255.0));
            packed |= (byte & 0xFFu) << kPackedShift[i];
        }
    } else {
        // A number is taken as already packed, with no scaling or reordering: 255 means full red
        // with alpha 0.
        packed = static_cast<uint32_t>(Value_GetInt32(&args[0]));
    }
    d->colour = static_cast<int32_t>(packed);
    DropCurve(d);
}

GETTER(EventsGet) {
    const auto& events = static_cast<CMessageEventKey*>(self)->events;
    const auto n = static_cast<int32_t>(events.size());
    const int64_t index = IndexOf(args, 0);
    // An event without text reads as an empty string, so positions in the script's array match
    // positions in the key.
    const auto text = [&](size_t i) { return events[i] ? events[i]->c_str() : ""; };
    if (index != kWhole) {
        if (index < 0 || index >= n) {
            Runtime_Error("Trying to access entry %d in an array with %d elements", static_cast<int32_t>(index), n);
            return;
        }
        Value_SetString(result, text(static_cast<size_t>(index)));
        return;
    }
    // The result becomes an array before the number of events is looked at, so a key with no
    // events reads as an empty array and not as an unset value.
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    if (n == 0 || !Array_Grow(array, n)) return;
    for (int32_t i = 0; i < n; ++i) Value_SetString(Array_GetElementPtr(array, i), text(static_cast<size_t>(i)));
}
SETTER(EventsSet) {
    if (IndexOf(args, 1) != kWhole) {
        Runtime_Error("Can't currently set an individual element of the events property");
        return;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
    // A value that holds no array is ignored without an error, and the events stay as they are.
    if (array == nullptr) return;
    if (array->length > 0 && array->elements == nullptr) {
        Runtime_Error("Invalid array passed to events property");
        return;
    }
    // The new list is built aside, so a bad third entry of five leaves the stored events
    // untouched.
    std::vector<std::optional<std::string>> events;
    for (int32_t i = 0; i < array->length; ++i) {
        const RValue* e = Array_GetElementPtr(array, i);
        // The kind is tested first because str has meaning only in a string value. Numbers are
        // refused, not converted to text.
        if (Value_Kind(e) != VALUE_STRING || e->str == nullptr || e->str->text == nullptr) {
            Runtime_Error("Entry %d in array passed to events property is not a string", i);
            return;
        }
        events.emplace_back(e->str->text);
    }
    static_cast<CMessageEventKey*>(self)->events = std::move(events);
}

GETTER(SequenceGet) {
    // The key stores only an id, so the sequence object is looked up anew on each read.
    if (Scalar(IndexOf(args, 0))) SetObject(result, Sequence_Get(static_cast<CSequenceTrackKey*>(self)->sequence));
}
SETTER(SequenceSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    const QBObjectBase* s = ObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE);
    // Takes a sequence object or a number: an object gives its own id, and anything else is
    // converted to an integer and used as the id.
    const int32_t id = s != nullptr ? static_cast<const CSequence*>(s)->id : Value_GetInt32(&args[0]);
    // Checked before the store, so an id that names no sequence raises the error and the key keeps
    // its old one.
    if (!Sequence_Exists(id)) {
        Runtime_Error("Invalid sequence passed to sequence property of keyframe channel");
        return;
    }
    static_cast<CSequenceTrackKey*>(self)->sequence = id;
}

GETTER(TextGet) {
    const auto& t = static_cast<CTextTrackKey*>(self)->text;
    if (Scalar(IndexOf(args, 0))) Value_SetString(result, t ? t->c_str() : "");
}
SETTER(TextSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    if (const char* text = Arg_GetString(args, 0)) static_cast<CTextTrackKey*>(self)->text = std::string(text);
}
GETTER(WrapGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetBool(result, static_cast<CTextTrackKey*>(self)->wrap);
}
SETTER(WrapSet) {
    if (Scalar(IndexOf(args, 1))) static_cast<CTextTrackKey*>(self)->wrap = Value_GetBool(&args[0]);
}
GETTER(AlignVGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetInt(result, static_cast<CTextTrackKey*>(self)->AlignmentV());
}
SETTER(AlignVSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    auto* d = static_cast<CTextTrackKey*>(self);
    const auto low = static_cast<uint32_t>(Value_GetInt32(&args[0])) & 0xFFu;
    // The vertical alignment sits in bits 8 to 15 and the horizontal one in bits 0 to 7. Vertical
    // 2 over horizontal 1 gives 0x201; bits 16 and up come out as zero.
    d->alignment = static_cast<int32_t>((static_cast<uint32_t>(d->alignment) & 0xFFu) | (low << 8));
}
GETTER(AlignHGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetInt(result, static_cast<CTextTrackKey*>(self)->AlignmentH());
}
SETTER(AlignHSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    auto* d = static_cast<CTextTrackKey*>(self);
    const auto low = static_cast<uint32_t>(Value_GetInt32(&args[0])) & 0xFFu;
    // Replaces the low byte alone and keeps everything above it: 0x201 with horizontal 0 becomes
    // 0x200.
    d->alignment = static_cast<int32_t>((static_cast<uint32_t>(d->alignment) & ~0xFFu) | low);
}

constexpr ObjectPropertySpec kBaseKey[] = {CHANNEL};
constexpr ObjectPropertySpec kAudioKey[] = {CHANNEL, INT_PROPERTY("soundIndex", CAudioTrackKey, soundIndex),
                                            INT_PROPERTY("emitterIndex", CAudioTrackKey, emitterIndex),
                                            INT_PROPERTY("playbackMode", CAudioTrackKey, playbackMode)};
constexpr ObjectPropertySpec kBoolKey[] = {CHANNEL, {"value", BoolValueGet, BoolValueSet}};
// Both spellings of colour use the same getter and setter, so either one reads what the other
// wrote.
constexpr ObjectPropertySpec kColourKey[] = {
    CHANNEL, {"color", ColourGet, ColourSet}, {"colour", ColourGet, ColourSet}, {"curve", CurveGet, CurveSet}};
constexpr ObjectPropertySpec kGraphicKey[] = {CHANNEL, INT_PROPERTY("spriteIndex", CGraphicTrackKey, spriteIndex)};
constexpr ObjectPropertySpec kInstanceKey[] = {CHANNEL, INT_PROPERTY("objectIndex", CInstanceTrackKey, objectIndex)};
constexpr ObjectPropertySpec kMessageKey[] = {CHANNEL, {"events", EventsGet, EventsSet}};
constexpr ObjectPropertySpec kParticleKey[] = {
    CHANNEL, INT_PROPERTY("particleSystemIndex", CParticleTrackKey, particleSystemIndex)};
constexpr ObjectPropertySpec kRealKey[] = {CHANNEL, {"value", RealValueGet, RealValueSet}, {"curve", CurveGet, CurveSet}};
constexpr ObjectPropertySpec kSequenceKey[] = {CHANNEL, {"sequence", SequenceGet, SequenceSet}};
constexpr ObjectPropertySpec kFramesKey[] = {CHANNEL, INT_PROPERTY("imageIndex", CSpriteFramesTrackKey, imageIndex)};
constexpr ObjectPropertySpec kStringKey[] = {CHANNEL, {"value", StringValueGet, StringValueSet}};
constexpr ObjectPropertySpec kTextKey[] = {CHANNEL,
                                           {"text", TextGet, TextSet},
                                           {"wrap", WrapGet, WrapSet},
                                           {"alignmentV", AlignVGet, AlignVSet},
                                           {"alignmentH", AlignHGet, AlignHSet},
                                           INT_PROPERTY("fontIndex", CTextTrackKey, fontIndex)};

// What the setup needs to bind one key class. classText must equal the className of the key data
// byte for byte, since it is what the lookup compares.
struct KeyClass {
    const char* classText;
    const char* prototypeText;
    const ObjectPropertySpec* specs;
    int count;
    // Its address goes to InitManaged as the cache and ForgetPrototypes resets it, which is why
    // the table of classes cannot be const.
    QBObjectBase* prototype;
};
// The text argument must be a string literal, because the prototype's name is made by joining
// adjacent literals: "SequenceKeyframeData" gives "SequenceKeyframeDataPrototype". The specs
// argument must be an array and not a pointer, or std::size would not compile.
#define KEY_CLASS(text, specs) {text, text "Prototype", specs, static_cast<int>(std::size(specs)), nullptr}
KeyClass g_keyClasses[] = {
    KEY_CLASS("SequenceKeyframeData", kBaseKey),
    KEY_CLASS("SequenceAudioKeyframeData", kAudioKey),
    KEY_CLASS("SequenceBoolKeyframeData", kBoolKey),
    KEY_CLASS("SequenceColourKeyframeData", kColourKey),
    KEY_CLASS("SequenceGraphicKeyframeData", kGraphicKey),
    KEY_CLASS("SequenceInstanceKeyframeData", kInstanceKey),
    KEY_CLASS("SequenceMessageEventKeyframeData", kMessageKey),
    KEY_CLASS("SequenceParticleKeyframeData", kParticleKey),
    KEY_CLASS("SequenceRealKeyframeData", kRealKey),
    KEY_CLASS("SequenceSequenceKeyframeData", kSequenceKey),
    KEY_CLASS("SequenceSpriteFramesKeyframeData", kFramesKey),
    KEY_CLASS("SequenceStringKeyframeData", kStringKey),
    KEY_CLASS("SequenceTextKeyframeData", kTextKey),
};

// ---- Evaluation nodes ---------------------------------------------------------------------

TrackEvalNode* Node(QBObjectBase* o) {
    return static_cast<TrackEvalNode*>(o);
}
// A node without a track counts as type 0, which spares the callers a null test of their own.
int32_t TypeOf(const TrackEvalNode* n) {
    return n->track != nullptr ? n->track->type : 0;
}

// A float of the node; transform ones rebuild the matrix when written.
template <float TrackEvalNode::*Field, bool Transform>
GETTER(NodeFloatGet) {
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, Node(self)->*Field);
}
template <float TrackEvalNode::*Field, bool Transform>
SETTER(NodeFloatSet) {
    if (!Scalar(IndexOf(args, 1))) return;
    Node(self)->*Field = Float(&args[0]);
    // The matrix is stored, not computed on reading, so each transform write has to rebuild it at
    // once. The rebuild also replaces whatever a script wrote through the matrix property.
    // Transform is a template constant, so the other fields skip this step.
    if (Transform) TrackEvalNode_BuildMatrix(Node(self));
}
#define NODE_TRANSFORM(name, field) \
    {name, NodeFloatGet<&TrackEvalNode::field, true>, NodeFloatSet<&TrackEvalNode::field, true>}
// For fields that TrackEvalNode_BuildMatrix does not take in, such as gain or imagespeed, so a
// write leaves the matrix alone.
#define NODE_FLOAT(name, field) \
    {name, NodeFloatGet<&TrackEvalNode::field, false>, NodeFloatSet<&TrackEvalNode::field, false>}

GETTER(MatrixGet) {
    const int64_t index = IndexOf(args, 0);
    if (index == kWhole) {
        RealList(result, Node(self)->matrix, 16);
    } else if (index < 0 || index > 15) {
        Runtime_Error("trying to access index %d from an array with 16 elements", static_cast<int32_t>(index));
    } else {
        Value_SetReal(result, Node(self)->matrix[index]);
    }
}
SETTER(MatrixSet) {
    TrackEvalNode* n = Node(self);
    const int64_t index = IndexOf(args, 1);
    if (index != kWhole) {
        if (index < 0 || index > 15) {
            Runtime_Error("Trying to access index %d from an array with 16 elements", static_cast<int32_t>(index));
            return;
        }
        // Patches a single element in place. The fields posx, rotation, scalex and the rest keep
        // their values, so after this they need not describe the matrix any more.
        n->matrix[index] = Float(&args[0]);
    } else {
        RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
        // The length must be exactly 16. The test comes before the copy, so a refused array leaves
        // the whole matrix as it was.
        if (array == nullptr || array->elements == nullptr || array->length != 16) {
            Runtime_Error("Invalid array passed to matrix property");
            return;
        }
        for (int32_t i = 0; i < 16; ++i) n->matrix[i] = Float(Array_GetElementPtr(array, i));
    }
    // Both kinds of write set the bits of the three parameters that a matrix stands in for: 1 <<
    // 8, 1 << 14 and 1 << 15, together 0xC100.
    n->paramFlags |= ParamBit(PARAM_ROTATION) | ParamBit(PARAM_POSITION) | ParamBit(PARAM_SCALE);
}

// Node colours are stored red, green, blue, alpha; scripts index alpha, red, green, blue.
constexpr int kNodeSlot[4] = {3, 0, 1, 2};
void NodeColourGet(const float* rgba, RValue* result, const RValue* args) {
    float argb[4];
    // Script index 0 takes slot 3, the alpha, and 1 to 3 take slots 0 to 2: a stored {1, 0.5, 0,
    // 0.25} reads as [0.25, 1, 0.5, 0].
    for (int32_t i = 0; i < 4; ++i) argb[i] = rgba[kNodeSlot[i]];
    const int64_t index = IndexOf(args, 0);
    if (index == kWhole) {
        RealList(result, argb, 4);
    } else if (index < 0 || index > 3) {
        Runtime_Error("trying to access index %d from an array with 4 elements", static_cast<int32_t>(index));
    } else {
        Value_SetReal(result, argb[index]);
    }
}
// Serves both node colours: rgba points at the four floats to fill, bit is the matching flag in
// paramFlags, and name appears only in the error text. The value may be one element, an array of
// four or a packed number.
void NodeColourSet(TrackEvalNode* n, float* rgba, uint32_t bit, const char* name, const RValue* args) {
    const int64_t index = IndexOf(args, 1);
    if (index != kWhole) {
        if (index < 0 || index > 3) {
            Runtime_Error("Trying to access index %d from an array with 4 elements", static_cast<int32_t>(index));
            return;
        }
        // The index arrives in script order and has to be mapped: index 0 writes rgba[3].
        rgba[kNodeSlot[index]] = Float(&args[0]);
        return;
    }
    if (Value_Kind(&args[0]) == VALUE_ARRAY) {
        RefDynamicArrayOfRValue* array = args[0].arr;
        if (array == nullptr || array->elements == nullptr || array->length != 4) {
            Runtime_Error("Invalid array passed to %s property", name);
            return;
        }
        for (int32_t i = 0; i < 4; ++i) rgba[kNodeSlot[i]] = Float(Array_GetElementPtr(array, i));
    } else {
        // alpha bits 24-31, red 16-23, green 8-15, blue 0-7.
        const auto v = static_cast<uint32_t>(Value_GetInt32(&args[0]));
        // Here red is in bits 16 to 23, while the colour of a key has it in bits 0 to 7. The same
        // number 0xFF0000FF is therefore opaque blue for a node and opaque red for a key.
        rgba[3] = static_cast<float>((v >> 24) & 0xFFu) / 255.0f;
        rgba[0] = static_cast<float>((v >> 16) & 0xFFu) / 255.0f;
        rgba[1] = static_cast<float>((v >> 8) & 0xFFu) / 255.0f;
        rgba[2] = static_cast<float>(v & 0xFFu) / 255.0f;
    }
    n->paramFlags |= bit;
}
GETTER(MultiplyGet) {
    NodeColourGet(Node(self)->colormultiply, result, args);
}
SETTER(MultiplySet) {
    // The array, the flag and the name must belong to the same colour, since NodeColourSet cannot
    // tell which one it was given.
    NodeColourSet(Node(self), Node(self)->colormultiply, ParamBit(PARAM_BLEND_MULTIPLY), "colorMultiply", args);
}
GETTER(AddGet) {
    NodeColourGet(Node(self)->coloradd, result, args);
}
SETTER(AddSet) {
    NodeColourSet(Node(self), Node(self)->coloradd, ParamBit(PARAM_BLEND_ADD), "colorAdd", args);
}

// A value only meaningful for one track type: the field, else the fallback.
template <int32_t Type, int32_t TrackEvalNode::*Field, int32_t Fallback>
GETTER(NodeKindIntGet) {
    if (!Scalar(IndexOf(args, 0))) return;
    // Every node has all of these fields whatever its track, so the type decides. The spriteIndex
    // of an audio node reads as -1 and not as the field's default 0, which could pass for a real
    // index.
    Value_SetReal(result, TypeOf(Node(self)) == Type ? Node(self)->*Field : Fallback);
}
GETTER(NodeSequenceGet) {
    if (!Scalar(IndexOf(args, 0))) return;
    SetObject(result, TypeOf(Node(self)) == TRACK_SEQUENCE ? Node(self)->sequence : nullptr);
}
template <float TrackEvalNode::*Field, int32_t Kind>
GETTER(TextFloatGet) {
    // Reading makes no use of Kind; the parameter is there so that NODE_TEXT can give the getter
    // and the setter the same arguments.
    if (Scalar(IndexOf(args, 0))) Value_SetReal(result, TypeOf(Node(self)) == TRACK_TEXT ? Node(self)->*Field : -1.0f);
}
template <float TrackEvalNode::*Field, int32_t Kind>
SETTER(TextFloatSet) {
    // On a node of another track type the write is dropped without an error, in line with the
    // getter, which answers -1 there.
    if (!Scalar(IndexOf(args, 1)) || TypeOf(Node(self)) != TRACK_TEXT) return;
    Node(self)->*Field = Float(&args[0]);
    // Frame width and height are bound with the same kind, so writing either one sets the single
    // frame size bit.
    Node(self)->paramFlags |= ParamBit(Kind);
}
#define NODE_TEXT(name, field, kind) \
    {name, TextFloatGet<&TrackEvalNode::field, kind>, TextFloatSet<&TrackEvalNode::field, kind>}
GETTER(NodeTrackGet) {
    if (Scalar(IndexOf(args, 0))) SetObject(result, Node(self)->track);
}
GETTER(NodeParentGet) {
    if (Scalar(IndexOf(args, 0))) SetObject(result, Node(self)->parent);
}
GETTER(NodeChildrenGet) {
    std::vector<TrackEvalNode*> nodes;
    // The child nodes form a linked list through next, so they are gathered in sibling order
    // first; a node without children hands on an empty list.
    for (TrackEvalNode* c = Node(self)->activeTracks; c != nullptr; c = c->next) nodes.push_back(c);
    ObjectList(result, nodes, IndexOf(args, 0));
}

// Rows with null in the third place have no setter: they tell what the track shows and where the
// node stands in the tree. Transform rows differ from plain float rows only in the matrix rebuild
// on writing.
constexpr ObjectPropertySpec kNodeProperties[] = {
    NODE_TRANSFORM("posx", posx),
    NODE_TRANSFORM("posy", posy),
    NODE_TRANSFORM("rotation", rotation),
    NODE_TRANSFORM("scalex", scalex),
    NODE_TRANSFORM("scaley", scaley),
    NODE_TRANSFORM("xorigin", xorigin),
    NODE_TRANSFORM("yorigin", yorigin),
    NODE_FLOAT("gain", gain),
    NODE_FLOAT("pitch", pitch),
    NODE_FLOAT("falloff", falloff),
    NODE_FLOAT("imageindex", imageindex),
    NODE_FLOAT("imagespeed", imagespeed),
    {"matrix", MatrixGet, MatrixSet},
    {"colormultiply", MultiplyGet, MultiplySet},
    {"colourmultiply", MultiplyGet, MultiplySet},
    {"coloradd", AddGet, AddSet},
    {"colouradd", AddGet, AddSet},
    {"spriteIndex", NodeKindIntGet<TRACK_GRAPHIC, &TrackEvalNode::spriteIndex, -1>, nullptr},
    {"emitterIndex", NodeKindIntGet<TRACK_AUDIO, &TrackEvalNode::emitterIndex, -1>, nullptr},
    {"soundIndex", NodeKindIntGet<TRACK_AUDIO, &TrackEvalNode::soundIndex, -1>, nullptr},
    {"instanceID", NodeKindIntGet<TRACK_INSTANCE, &TrackEvalNode::instanceID, -4>, nullptr},
    {"sequenceID", NodeKindIntGet<TRACK_SEQUENCE, &TrackEvalNode::sequenceID, -1>, nullptr},
    {"sequence", NodeSequenceGet, nullptr},
    NODE_TEXT("frameSizeX", frameSizeX, PARAM_FRAME_SIZE),
    NODE_TEXT("frameSizeY", frameSizeY, PARAM_FRAME_SIZE),
    NODE_TEXT("characterSpacing", characterSpacing, PARAM_CHARACTER_SPACING),
    NODE_TEXT("lineSpacing", lineSpacing, PARAM_LINE_SPACING),
    NODE_TEXT("paragraphSpacing", paragraphSpacing, PARAM_PARAGRAPH_SPACING),
    {"track", NodeTrackGet, nullptr},
    {"parent", NodeParentGet, nullptr},
    {"activeTracks", NodeChildrenGet, nullptr},
};
QBObjectBase* g_nodePrototype = nullptr;

// Both Setup functions register this one hook, so a shutdown resets the key classes and the node
// class together, whichever was used.
void ForgetPrototypes() {
    for (KeyClass& k : g_keyClasses) k.prototype = nullptr;
    g_nodePrototype = nullptr;
}

}  // namespace

// Picks the table row by className, so that field must be set before the call. With a null or
// unlisted name the loop runs out and the object is left without properties and without an error.
// The comparison covers the whole text, so the order of the rows does not matter.
void KeyDataProperties_Setup(CTrackKeyBase* data) {
    GC_AddShutdownHook(ForgetPrototypes);
    for (KeyClass& k : g_keyClasses)
        if (data->className != nullptr && std::strcmp(k.classText, data->className) == 0) {
            data->InitManaged(&k.prototype, k.classText, k.prototypeText, k.specs, k.count);
            return;
        }
}

// The TrackEvalNode constructor calls this for each node. There is one node class, so unlike for
// key data no lookup by name is needed.
void EvalNodeProperties_Setup(TrackEvalNode* node) {
    GC_AddShutdownHook(ForgetPrototypes);
    node->InitManaged(&g_nodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype", kNodeProperties,
                      static_cast<int>(std::size(kNodeProperties)));
}
