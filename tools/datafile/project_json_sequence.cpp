/*
 * Reads the project's animation curves and sequences into the entries of the curve and sequence
 * chunks. A sequence is read top down: its messages, tracks and moments all pass through the same
 * keyframe reader, which is told by the holder what kind of channel to expect and flattens each
 * channel into a list of words. One TrackReader serves all sequences, because track ids run on
 * through the whole file while the names that links may use start afresh with each sequence. The
 * order of reading is thus part of the result: moving a track changes the ids of those after it.
 */
#include "datafile/project_json_sequence.h"

#include <map>
#include <set>

namespace datafile {

namespace {

// ---- Curves -----------------------------------------------------------------------------

int32_t ChannelType(const Node& n) {
    // A number is stored unchecked; only words are matched against the three known types.
    if (!n.IsString()) return n.Int32();
    const std::string type = n.Text();
    if (type == "linear") return 0;
    if (type == "catmull_rom") return 1;
    if (type == "bezier") return 2;
    n.Fail("unknown channel type \"" + type + "\" (linear, catmull_rom, bezier or a number)");
}

CurvePointEntry ReadPoint(const Node& n) {
    const std::vector<Node> v = n.Elements();
    // Either the handles are all given or none are: [0, 1] sets posx 0 and value 1 and leaves the
    // four handle fields at their defaults.
    if (v.size() != 2 && v.size() != 6) n.Fail("a point is [posx, value] or six numbers");
    CurvePointEntry p;
    // The order of this table is the order of the numbers in the project, so it must not be
    // rearranged.
    float* fields[] = {&p.posx, &p.value, &p.handleInX, &p.handleInY, &p.handleOutX, &p.handleOutY};
    for (size_t i = 0; i < v.size(); ++i) *fields[i] = v[i].Float();
    return p;
}

CurveRecord ReadRecord(const Node& n) {
    // "name" is accepted because a top-level curve passes its whole object through here;
    // ProjectCurves_Read takes the name itself. Embedded curves and a track's own curves use the
    // same reader.
    n.ExpectObject({"name", "channels"});
    CurveRecord record;
    if (auto channels = n.Get("channels")) {
        for (const Node& c : channels->Elements()) {
            c.ExpectObject({"name", "type", "iterations", "points"});
            CurveChannelEntry channel;
            ReadText(c, "name", &channel.name);
            if (auto type = c.Get("type")) channel.type = ChannelType(*type);
            ReadInt(c, "iterations", &channel.iterations);
            if (auto points = c.Get("points"))
                for (const Node& p : points->Elements()) channel.points.push_back(ReadPoint(p));
            record.channels.push_back(std::move(channel));
        }
    }
    return record;
}

// ---- Keyframes ----------------------------------------------------------------------------

// What a keyframe's channels hold.
enum class KeyKind {
    Message,
    Moment,
    Graphic,
    Audio,
    Real,
    Colour,
    Bool,
    String,
    Sequence,
    SpriteFrames,
    Instance,
    Text,
    Particle
};

int32_t IntOr(const Node& n, const char* key, int32_t fallback) {
    // The by-value parameter doubles as the target: ReadInt leaves it alone when the key is
    // absent, so the fallback comes back.
    ReadInt(n, key, &fallback);
    return fallback;
}

std::optional<std::string> TextOr(const Node& n, const char* key) {
    // Stays empty when the key is absent, which lets callers tell no text from an empty text.
    std::optional<std::string> text;
    ReadText(n, key, &text);
    return text;
}

// The channel words of a real or colour key: first word, flag, curve id, and the curve.
void CurveWords(const Node& n, SeqWord first, SeqChannel* out) {
    out->words.push_back(std::move(first));
    // The embedded curve is read before the flag is pushed, as the flag reports whether one was
    // found. A key with value 0.5 and neither curve key gives the words 0.5, 0, -1.
    if (auto embedded = n.Get("embedded")) out->embeddedCurve = ReadRecord(*embedded);
    out->words.push_back(SeqWord::Int(out->embeddedCurve ? 1 : 0));
    out->words.push_back(SeqWord::Int(IntOr(n, "curve", -1)));
}

// Turns one channel object into words whose number and order depend on kind. Each case lists its
// own keys, so a field that belongs to another kind, such as "sound" in a graphic key, is refused.
// The words carry no labels, so changing their order changes the meaning of the stored data.
SeqChannel ReadChannel(const Node& n, KeyKind kind) {
    SeqChannel c;
    c.channel = IntOr(n, "channel", 0);
    switch (kind) {
        case KeyKind::Message: {
            n.ExpectObject({"channel", "messages"});
            std::vector<SeqWord> texts;
            if (auto messages = n.Get("messages"))
                for (const Node& m : messages->Elements()) texts.push_back(SeqWord::Text(m.Text()));
            // The count goes first so the texts can be found: messages "a" and "b" give 2, "a",
            // "b", and no messages give a single 0.
            c.words.push_back(SeqWord::Int(static_cast<int32_t>(texts.size())));
            c.words.insert(c.words.end(), texts.begin(), texts.end());
            break;
        }
        case KeyKind::Moment: {
            n.ExpectObject({"channel", "function"});
            const std::optional<std::string> function = TextOr(n, "function");
            // The flag says whether a text word follows, so a moment has one word without a
            // function and two with it.
            c.words.push_back(SeqWord::Int(function ? 1 : 0));
            if (function) c.words.push_back(SeqWord::Text(function));
            break;
        }
        case KeyKind::Graphic:
            n.ExpectObject({"channel", "sprite"});
            c.words = {SeqWord::Int(IntOr(n, "sprite", -1))};
            break;
        case KeyKind::Audio:
            n.ExpectObject({"channel", "sound", "emitter", "mode"});
            // An absent sound or emitter becomes -1, the same "none" value the other asset
            // references here use, while mode falls back to 0.
            c.words = {SeqWord::Int(IntOr(n, "sound", -1)), SeqWord::Int(IntOr(n, "emitter", -1)),
                       SeqWord::Int(IntOr(n, "mode", 0))};
            break;
        case KeyKind::Real: {
            n.ExpectObject({"channel", "value", "curve", "embedded"});
            float value = 0.0f;
            ReadFloat(n, "value", &value);
            CurveWords(n, SeqWord::Float(value), &c);
            break;
        }
        case KeyKind::Colour: {
            n.ExpectObject({"channel", "colour", "curve", "embedded"});
            // Without a "colour" key all four bytes are set. The cast below keeps the bits and
            // only changes the type, so this default is stored as -1.
            uint32_t colour = 0xFFFFFFFFu;
            ReadUInt(n, "colour", &colour);
            CurveWords(n, SeqWord::Int(static_cast<int32_t>(colour)), &c);
            break;
        }
        case KeyKind::Bool: {
            n.ExpectObject({"channel", "value"});
            bool value = false;
            ReadBool(n, "value", &value);
            c.words = {SeqWord::Int(value ? 1 : 0)};
            break;
        }
        case KeyKind::String:
            n.ExpectObject({"channel", "value"});
            c.words = {SeqWord::Text(TextOr(n, "value"))};
            break;
        case KeyKind::Sequence:
            n.ExpectObject({"channel", "sequence"});
            c.words = {SeqWord::Int(IntOr(n, "sequence", -1))};
            break;
        case KeyKind::SpriteFrames:
            n.ExpectObject({"channel", "image"});
            c.words = {SeqWord::Int(IntOr(n, "image", 0))};
            break;
        case KeyKind::Instance:
            n.ExpectObject({"channel", "object"});
            c.words = {SeqWord::Int(IntOr(n, "object", -1))};
            break;
        case KeyKind::Text: {
            n.ExpectObject({"channel", "text", "wrap", "align_h", "align_v", "font"});
            bool wrap = false;
            ReadBool(n, "wrap", &wrap);
            // Both alignments share one word, horizontal in the low byte and vertical above it:
            // align_v 1 and align_h 2 give 256 + 2 = 258. The mask stops a negative or large
            // align_h from spilling into the vertical part.
            const int32_t alignment = (IntOr(n, "align_v", 0) << 8) | (IntOr(n, "align_h", 0) & 0xFF);
            c.words = {SeqWord::Text(TextOr(n, "text")), SeqWord::Int(wrap ? 1 : 0), SeqWord::Int(alignment),
                       SeqWord::Int(IntOr(n, "font", -1))};
            break;
        }
        case KeyKind::Particle:
            n.ExpectObject({"channel", "system"});
            c.words = {SeqWord::Int(IntOr(n, "system", -1))};
            break;
    }
    return c;
}

// The kind comes from the holder (a track type, the message list or the moment list), since
// nothing in a keyframe object states it. Keyframes stay in project order; they are not sorted by
// frame.
std::vector<SeqKeyframe> ReadKeyframes(const Node& n, KeyKind kind) {
    std::vector<SeqKeyframe> keys;
    for (const Node& k : n.Elements()) {
        k.ExpectObject({"frame", "length", "stretch", "disabled", "channels"});
        SeqKeyframe key;
        ReadFloat(k, "frame", &key.frame);
        ReadFloat(k, "length", &key.length);
        ReadBool(k, "stretch", &key.stretch);
        ReadBool(k, "disabled", &key.disabled);
        if (auto channels = k.Get("channels"))
            for (const Node& c : channels->Elements()) key.channels.push_back(ReadChannel(c, kind));
        keys.push_back(std::move(key));
    }
    return keys;
}

// ---- Tracks -------------------------------------------------------------------------------

struct TrackType {
    const char* name;
    std::optional<KeyKind> keys;  // none: the track has no keyframe section
    bool parameter;               // real and colour: the interpolation word
};

const std::map<std::string, TrackType>& TrackTypes() {
    // Built on the first call and shared from then on. Returning a reference matters:
    // TrackReader::Read compares an iterator from one call with end() from another, which is valid
    // only within the same map.
    static const std::map<std::string, TrackType> types = {
        {"GraphicTrack", {"GraphicTrack", KeyKind::Graphic, false}},
        {"AudioTrack", {"AudioTrack", KeyKind::Audio, false}},
        {"RealTrack", {"RealTrack", KeyKind::Real, true}},
        {"ColourTrack", {"ColourTrack", KeyKind::Colour, true}},
        {"BoolTrack", {"BoolTrack", KeyKind::Bool, false}},
        {"StringTrack", {"StringTrack", KeyKind::String, false}},
        {"SequenceTrack", {"SequenceTrack", KeyKind::Sequence, false}},
        {"SpriteFramesTrack", {"SpriteFramesTrack", KeyKind::SpriteFrames, false}},
        {"InstanceTrack", {"InstanceTrack", KeyKind::Instance, false}},
        {"TextTrack", {"TextTrack", KeyKind::Text, false}},
        {"ParticleTrack", {"ParticleTrack", KeyKind::Particle, false}},
        {"GroupTrack", {"GroupTrack", std::nullopt, false}},
        {"ClipMaskTrack", {"ClipMaskTrack", std::nullopt, false}},
        {"ClipMask_Mask", {"ClipMask_Mask", std::nullopt, false}},
        {"ClipMask_Subject", {"ClipMask_Subject", std::nullopt, false}},
    };
    return types;
}

// The prefix the runner skips before a track type name.
const char* const kTypePrefix = "KW";

// Numbers tracks as the runner will: one counter over the whole file, depth first.
class TrackReader {
public:
    // Reads one track and, by recursion, its whole subtree. The steps inside are ordered on
    // purpose: the id is taken first, then tags are resolved, then the name is registered, and the
    // children come last.
    SeqTrack Read(const Node& n) {
        n.ExpectObject({"type", "name", "sub_type", "traits", "yielding", "tags", "curves", "children",
                        "interpolation", "keyframes"});
        const Node typeNode = n.Require("type");
        const std::string typeName = typeNode.Text();
        const auto type = TrackTypes().find(typeName);
        if (type == TrackTypes().end()) typeNode.Fail("unknown track type \"" + typeName + "\"");
        SeqTrack t;
        // The lookup uses the plain name and the prefix is added to the stored one, so
        // "GraphicTrack" is stored as "KWGraphicTrack".
        t.typeName = kTypePrefix + typeName;
        ReadText(n, "name", &t.name);
        ReadInt(n, "sub_type", &t.subType);
        ReadInt(n, "traits", &t.traits);
        ReadBool(n, "yielding", &t.yielding);
        // Taken before the children are read, so a parent is numbered ahead of them: a track A
        // with child B, followed by C, gives 0, 1, 2. Unnamed tracks use up an id as well.
        const int32_t id = nextId_++;
        if (auto tags = n.Get("tags"))
            for (const Node& tag : tags->Elements()) t.tags.push_back(ReadTag(tag));
        // Registered after the tags, so a track cannot link to itself, and before the children, so
        // they can link to their parent.
        if (t.name) seen_[*t.name].push_back(id);
        if (auto curves = n.Get("curves"))
            for (const Node& c : curves->Elements()) t.ownCurves.push_back(ReadRecord(c));
        if (auto children = n.Get("children"))
            for (const Node& c : children->Elements()) t.children.push_back(Read(c));
        if (type->second.keys) {
            if (type->second.parameter) t.interpolation = IntOr(n, "interpolation", 0);
            // An empty list is set even without a "keyframes" key, because a track of this type
            // has a keyframe section whether or not it holds any keys.
            t.keyframes = std::vector<SeqKeyframe>{};
            if (auto keys = n.Get("keyframes")) t.keyframes = ReadKeyframes(*keys, *type->second.keys);
        } else if (n.Get("keyframes") || n.Get("interpolation")) {
            // Group and clip mask tracks have no place to store these, so the keys are refused
            // instead of being dropped.
            n.Fail("a " + typeName + " has no keyframes");
        }
        return t;
    }
    // A new sequence: links name tracks of that sequence only.
    void StartSequence() { seen_.clear(); }

private:
    SeqTag ReadTag(const Node& n) {
        // Gives a type number and a track id. The two words have no target and carry 0 as id; a
        // link is type 0 with the id of the named track.
        if (n.IsString()) {
            const std::string kind = n.Text();
            if (kind == "invisible") return SeqTag{1, 0};
            if (kind == "disable") return SeqTag{2, 0};
            n.Fail("unknown tag \"" + kind + "\" (invisible, disable or {\"link\": track name})");
        }
        n.ExpectObject({"link"});
        const Node link = n.Require("link");
        const auto found = seen_.find(link.Text());
        if (found == seen_.end())
            link.Fail("no earlier track of the sequence is named \"" + link.Text() + "\"");
        // Two tracks may share a name as long as no later track links to it; the failure is raised
        // at the link, where the target becomes ambiguous.
        if (found->second.size() != 1)
            link.Fail("more than one earlier track is named \"" + link.Text() + "\"");
        return SeqTag{0, found->second[0]};
    }

    // Not reset by StartSequence, since ids count through the whole file.
    int32_t nextId_ = 0;
    // Holds every id a name was given in the current sequence, so a repeated name can be told from
    // a unique one.
    std::map<std::string, std::vector<int32_t>> seen_;
};

SeqBinding ReadBinding(const Node& n) {
    n.ExpectObject({"kind", "function"});
    SeqBinding b;
    // Unlike most fields of a sequence, both parts of a binding are required, and the kind must
    // lie from -1 to 6.
    b.kind = static_cast<int32_t>(n.Require("kind").Integer(-1, 6));
    b.function = n.Require("function").Text();
    return b;
}

SequenceEntry ReadSequence(const Node& n, TrackReader& tracks) {
    n.ExpectObject({"name", "loop", "speed", "speed_type", "length", "xorigin", "yorigin", "volume",
                    "messages", "tracks", "events", "moments"});
    SequenceEntry s;
    s.name = AssetName(n);
    if (auto loop = n.Get("loop")) s.loopmode = static_cast<int32_t>(loop->Integer(0, 2));
    ReadFloat(n, "speed", &s.playbackSpeed);
    if (auto type = n.Get("speed_type")) s.playbackSpeedType = static_cast<int32_t>(type->Integer(0, 1));
    ReadFloat(n, "length", &s.length);
    ReadInt(n, "xorigin", &s.xorigin);
    ReadInt(n, "yorigin", &s.yorigin);
    ReadFloat(n, "volume", &s.volume);
    if (auto messages = n.Get("messages")) s.messages = ReadKeyframes(*messages, KeyKind::Message);
    // Must come before the first track is read; otherwise a link could reach a track of the
    // previous sequence that has the same name.
    tracks.StartSequence();
    if (auto list = n.Get("tracks"))
        for (const Node& t : list->Elements()) s.tracks.push_back(tracks.Read(t));
    if (auto events = n.Get("events"))
        for (const Node& e : events->Elements()) s.bindings.push_back(ReadBinding(e));
    if (auto moments = n.Get("moments")) s.moments = ReadKeyframes(*moments, KeyKind::Moment);
    return s;
}

}  // namespace

std::vector<CurveEntry> ProjectCurves_Read(const Node& n) {
    std::vector<CurveEntry> curves;
    std::set<std::string> names;
    for (const Node& c : n.Elements()) {
        CurveEntry entry;
        entry.name = AssetName(c);
        // The name is dereferenced without a test, so this relies on AssetName having filled it.
        // The failure is raised at the "name" value, which points the user at the text to change.
        if (!names.insert(*entry.name).second)
            c.Require("name").Fail("a second curve named \"" + *entry.name + "\"");
        // Works on the same object as the name above, taking its "channels".
        entry.record = ReadRecord(c);
        curves.push_back(std::move(entry));
    }
    return curves;
}

std::vector<SequenceEntry> ProjectSequences_Read(const Node& n) {
    std::vector<SequenceEntry> sequences;
    std::set<std::string> names;
    // Lives outside the loop so that numbering carries on: if the first sequence has three tracks
    // with ids 0 to 2, the second starts at 3.
    TrackReader tracks;
    for (const Node& s : n.Elements()) {
        SequenceEntry entry = ReadSequence(s, tracks);
        // Names are compared among sequences only; a curve may have the same name without failing
        // here.
        if (!names.insert(*entry.name).second)
            s.Require("name").Fail("a second sequence named \"" + *entry.name + "\"");
        sequences.push_back(std::move(entry));
    }
    return sequences;
}

}  // namespace datafile
