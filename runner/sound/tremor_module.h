// The Ogg Vorbis decoder module (librunner_tremor.so): Tremor's file-level calls. Linked into
// the runner, Tremor was loaded and relocated at every start-up, before any sound is
// decoded, so the runner opens the module beside its executable at the first Ogg sound it
// opens. The decoder's types (OggVorbis_File, vorbis_info, ov_callbacks) are Tremor's own
// and stay the runner's: the module only runs the calls.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kTremorModuleName = "librunner_tremor.so";

// The module's entry points: Tremor's calls of the same names.
struct RunnerTremorModuleTable {
    int (*openCallbacks)(void* source, OggVorbis_File* file, const char* initial, long bytes,
                         ov_callbacks callbacks);
    int (*clear)(OggVorbis_File* file);
    long (*read)(OggVorbis_File* file, char* buffer, int length, int* bitstream);
    vorbis_info* (*info)(OggVorbis_File* file, int link);
    ogg_int64_t (*pcmTotal)(OggVorbis_File* file, int link);
    ogg_int64_t (*rawTotal)(OggVorbis_File* file, int link);
    ogg_int64_t (*timeTotal)(OggVorbis_File* file, int link);
    int (*pcmSeek)(OggVorbis_File* file, ogg_int64_t position);
    int (*rawSeek)(OggVorbis_File* file, ogg_int64_t position);
    int (*timeSeek)(OggVorbis_File* file, ogg_int64_t milliseconds);
    ogg_int64_t (*pcmTell)(OggVorbis_File* file);
};

extern "C" {
// What the module exports: its table, which lives as long as the module.
using RunnerTremorModule_TableFn = const RunnerTremorModuleTable* (*)();
}

// The module's table, the module opened by the first call (once, whichever thread asks
// first); null when it cannot be loaded.
const RunnerTremorModuleTable* TremorModule_Table();

// The calls the sound code makes. Only opening can meet a missing module: it then fails as
// for data that is no Ogg Vorbis stream (OV_ENOTVORBIS), and the other calls are made only
// on a file that opened.
int Tremor_OpenCallbacks(void* source, OggVorbis_File* file, ov_callbacks callbacks);
inline int Tremor_Clear(OggVorbis_File* file) {
    return TremorModule_Table()->clear(file);
}
inline long Tremor_Read(OggVorbis_File* file, char* buffer, int length, int* bitstream) {
    return TremorModule_Table()->read(file, buffer, length, bitstream);
}
inline vorbis_info* Tremor_Info(OggVorbis_File* file, int link) {
    return TremorModule_Table()->info(file, link);
}
inline ogg_int64_t Tremor_PcmTotal(OggVorbis_File* file, int link) {
    return TremorModule_Table()->pcmTotal(file, link);
}
inline ogg_int64_t Tremor_RawTotal(OggVorbis_File* file, int link) {
    return TremorModule_Table()->rawTotal(file, link);
}
inline ogg_int64_t Tremor_TimeTotal(OggVorbis_File* file, int link) {
    return TremorModule_Table()->timeTotal(file, link);
}
inline int Tremor_PcmSeek(OggVorbis_File* file, ogg_int64_t position) {
    return TremorModule_Table()->pcmSeek(file, position);
}
inline int Tremor_RawSeek(OggVorbis_File* file, ogg_int64_t position) {
    return TremorModule_Table()->rawSeek(file, position);
}
inline int Tremor_TimeSeek(OggVorbis_File* file, ogg_int64_t milliseconds) {
    return TremorModule_Table()->timeSeek(file, milliseconds);
}
inline ogg_int64_t Tremor_PcmTell(OggVorbis_File* file) {
    return TremorModule_Table()->pcmTell(file);
}
