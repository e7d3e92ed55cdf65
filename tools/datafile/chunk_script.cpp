/*
 * Encodes scripts, extension packages and feature names as chunks of the image being built.
 * Scripts and packages get their labels first, then the offset table that refers to them, and each
 * record marks its label only when it is written, so tables can point forward to records of any
 * length. The lists inside a package use the same label-then-mark scheme one level down. The order
 * of the chained writes is the record layout, so swapping two calls changes the format.
 */
#include "datafile/chunk_script.h"

namespace datafile {

// Entries with an offset table in front: count, one offset per slot (0 for an absent slot).
template <typename T>
static std::vector<Label> WriteSlotTable(ImageBuilder& builder, ChunkWriter& c,
                                         const std::vector<std::optional<T>>& slots) {
    // Absent slots get a label too, though it is never marked, so labels[i] always belongs to slot
    // i. Slots {A, absent, B} give the offsets {label 0, 0, label 2}.
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& slot : slots) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(slot ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    return labels;
}

ChunkWriter& Scpt_Encode(ImageBuilder& builder, const std::vector<std::optional<ScriptEntry>>& scripts) {
    ChunkWriter& c = builder.AddChunk("SCPT");
    std::vector<Label> labels = WriteSlotTable(builder, c, scripts);
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i]) continue;
        const ScriptEntry& s = *scripts[i];
        // Index 5 of a constructor becomes 0x80000005. The mask keeps a stray top bit in codeIndex
        // from setting the constructor flag.
        c.Mark(labels[i]).Str(s.name).U32((s.codeIndex & 0x7FFFFFFFu) | (s.constructor ? 0x80000000u : 0));
    }
    return c;
}

static void WriteFunction(ChunkWriter& c, const ExtensionFunction& f) {
    c.Str(f.name).I32(f.id).I32(f.kind).I32(f.resultType).Str(f.externalName);
    c.U32(static_cast<uint32_t>(f.argumentTypes.size()));
    for (int32_t t : f.argumentTypes) c.I32(t);
}

// A list whose entries follow it: count, offsets, then each entry written by write.
template <typename T, typename Write>
static void WriteList(ImageBuilder& builder, ChunkWriter& c, const std::vector<T>& items, Write write) {
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (size_t i = 0; i < items.size(); ++i) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(Target::At(labels.back()));
    }
    c.List(offsets);
    for (size_t i = 0; i < items.size(); ++i) {
        c.Mark(labels[i]);
        write(items[i]);
    }
}

static void WriteFile(ImageBuilder& builder, ChunkWriter& c, const ExtensionFile& f) {
    c.Str(f.fileName).Str(f.finalFunction).Str(f.initFunction).I32(f.kind);
    std::vector<Label> labels;
    c.U32(static_cast<uint32_t>(f.functions.size()));
    // Both loops must run in the same order, as labels[i] is tied to function i by position alone.
    for (size_t i = 0; i < f.functions.size(); ++i) {
        labels.push_back(builder.NewLabel());
        c.Offset(Target::At(labels.back()));
    }
    for (size_t i = 0; i < f.functions.size(); ++i) {
        c.Mark(labels[i]);
        WriteFunction(c, f.functions[i]);
    }
}

static void WritePackage(ImageBuilder& builder, ChunkWriter& c, const ExtensionPackage& p) {
    // Both offsets precede the two lists, and the options can only be placed after a file list of
    // varying length, hence labels for both.
    Label files = builder.NewLabel(), options = builder.NewLabel();
    c.Str(p.idText).Str(p.name).Str(p.thirdText).Offset(Target::At(files)).Offset(Target::At(options));
    c.Mark(files);
    WriteList(builder, c, p.files, [&](const ExtensionFile& f) { WriteFile(builder, c, f); });
    c.Mark(options);
    WriteList(builder, c, p.options,
              [&](const ExtensionOption& o) { c.Str(o.name).Str(o.value).I32(o.kind); });
}

ChunkWriter& Extn_Encode(ImageBuilder& builder,
                         const std::vector<std::optional<ExtensionPackage>>& packages) {
    ChunkWriter& c = builder.AddChunk("EXTN");
    std::vector<Label> labels = WriteSlotTable(builder, c, packages);
    for (size_t i = 0; i < packages.size(); ++i) {
        if (!packages[i]) continue;
        c.Mark(labels[i]);
        WritePackage(builder, c, *packages[i]);
    }
    return c;
}

ChunkWriter& Feat_Encode(ImageBuilder& builder, const std::vector<std::optional<std::string>>& names) {
    ChunkWriter& c = builder.AddChunk("FEAT");
    c.U32(static_cast<uint32_t>(names.size()));
    // An absent name still takes its place in the list, so later names keep their index.
    for (const auto& n : names) c.Str(n);
    return c;
}

}  // namespace datafile
