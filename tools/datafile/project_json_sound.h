// The sounds of a project, with audio the writer makes itself so no sound file is checked
// in: each is a tone written as a 16-bit mono 44.1 kHz WAVE image into the data file's AUDO
// chunk (sound kind 101, group 0). A sound with "stream" is instead an Ogg Vorbis file that
// the game streams from beside its data file (sound kind 1, no AUDO entry): the build copies
// the file there. A stream marked "built" is written beside the data file by the build
// itself before mkdatafile runs (from the sound's "tone_hz" and "length_ms"): mkdatafile only
// checks that it is there and is Ogg data, so a generated track needs no copy in the sources.
//
//   "sounds": [{"name", "tone_hz" (default 440), "length_ms" (default 250),
//               "volume" (default 1), "stream" (an .ogg path relative to the project),
//               "built" (default false; with "stream" only)}]
//
// A sound's index is its position in the array; names are identifiers and unique.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectSound {
    std::string name;
    float toneHz = 440.0f;
    int32_t lengthMs = 250;
    float volume = 1.0f;
    std::string stream;  // the streamed file's path as given; empty for a tone
    bool built = false;  // the build writes the stream beside the data file
};

// Reads the "sounds" array n.
std::vector<ProjectSound> ProjectSounds_Read(const Node& n);
// Appends the SOND chunk and the AUDO chunk with each sound's WAVE image.
void ProjectSounds_Encode(ImageBuilder& builder, const std::vector<ProjectSound>& sounds);
// The name a streamed sound's file has beside the data file (the file name of its path).
std::string ProjectSound_StreamFileName(const ProjectSound& sound);
// Copies every streamed sound's file (relative to baseDir) into outDir under its file name;
// a built stream is not copied but must already be in outDir. False with *error for a
// missing file, one that is not Ogg data, or two streams of one name.
bool ProjectSounds_CopyStreams(const std::vector<ProjectSound>& sounds, const std::string& baseDir,
                               const std::string& outDir, std::string* error);

}  // namespace datafile
