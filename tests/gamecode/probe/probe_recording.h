// The input a probe script plays back through the runner's "-playback" file: its
// `# playback: FRAME CODE down|up` comment lines, written as one input record per tick.
//
// A line means what the script's own `key` action means at that frame: the key goes down (or
// up) after tick FRAME, so tick FRAME + 1 is the first to see it held (or let go), with its
// pressed (or released) edge. The file holds ticks 1 to the last line's frame + 1, so it ends
// on a tick that shows the last change; frames of the lines never go backwards. While a file
// is played back the runner takes no live input, so a script's `key` actions do nothing.
#pragma once

#include <string>

// The script's playback lines as a "-playback" file at path. False with *error ("line N:
// ...") for a malformed line or when the script has none.
bool ProbeRecording_Write(const std::string& scriptText, const std::string& path, std::string* error);
