// The lines of one dialogue read through a single read of its file, for a caller that passes
// many lines in one go (skipping the rest of a dialogue): each line's text is what
// textbox_get_message gives for it, warnings included, while the file stays as it was read.
#pragma once

#include "qvl.h"

class DialogueLines {
public:
    DialogueLines(CompiledFrame& f, const RValue& id);
    DialogueLines(const DialogueLines&) = delete;
    DialogueLines& operator=(const DialogueLines&) = delete;

    // True when the dialogue has a file (an id that is no plain name has none). Looked up once.
    bool Exists();
    // out := the text of line index with its tags expanded: the end mark "|||" past the last
    // line, the placeholder's text without a file. The file is read at the first call.
    void Text(double index, Local& out);

private:
    CompiledFrame& f_;
    Local id_, parsed_;
    bool looked_ = false, exists_ = false, read_ = false;
};
