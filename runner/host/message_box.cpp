#include "host/message_box.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

static MessageBoxScript& Script() {
    static MessageBoxScript script;
    return script;
}

void MessageBox_SetScript(MessageBoxScript script) {
    Script() = std::move(script);
}

// SDL's video for the length of one call: the game's when it runs, else started here and
// ended again afterwards unless kept.
class VideoScope {
public:
    VideoScope() {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            ready_ = true;
            return;
        }
        ready_ = owned_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoScope() {
        if (owned_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Leaves the video running (the X11 clipboard lives only as long as its owner).
    void Keep() { owned_ = false; }
    VideoScope(const VideoScope&) = delete;
    VideoScope& operator=(const VideoScope&) = delete;

    // True when a real display is behind the video driver: the offscreen and dummy
    // drivers show nothing, and a box there could never be answered.
    bool HasDisplay() const {
        if (!ready_) return false;
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
               std::strcmp(driver, "dummy") != 0;
    }

private:
    bool ready_ = false;
    bool owned_ = false;
};

// CR LF, LF CR and lone CR become single line feeds, as the box draws lines at LF.
static std::string LineFeeds(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r') {
            out += '\n';
            if (p[1] == '\n') ++p;
        } else if (*p == '\n') {
            out += '\n';
            if (p[1] == '\r') ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Appends one line, broken into pieces of at most width characters (code points).
static void AppendWrapped(const std::string& line, size_t width, std::string* out) {
    size_t start = 0;
    while (start < line.size()) {
        size_t end = start;
        size_t characters = 0;
        size_t lastBlank = std::string::npos;
        while (end < line.size() && characters < width) {
            if (line[end] == ' ') lastBlank = end;
            ++end;
            while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
            ++characters;
        }
        if (end >= line.size()) {
            out->append(line, start, std::string::npos);
            return;
        }
        // A blank at the cut (or within the piece, past its start) ends the piece there.
        if (line[end] == ' ') lastBlank = end;
        if (lastBlank != std::string::npos && lastBlank > start) {
            out->append(line, start, lastBlank - start);
            start = lastBlank + 1;
        } else {
            out->append(line, start, end - start);
            start = end;
        }
        out->push_back('\n');
    }
}

std::string MessageBox_LayoutText(const char* text, size_t width) {
    if (text == nullptr) return "";
    if (width == 0) width = 1;
    const std::string lines = LineFeeds(text);
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = lines.find('\n', start);
        AppendWrapped(lines.substr(start, end == std::string::npos ? std::string::npos : end - start), width,
                      &out);
        if (end == std::string::npos) return out;
        out.push_back('\n');
        start = end + 1;
    }
}

int32_t MessageBox_Show(const char* title, const char* text, const MessageBoxButton* buttons, int32_t count) {
    if (title == nullptr) title = "";
    if (text == nullptr) text = "";
    if (buttons == nullptr || count < 0) count = 0;
    if (Script().show)
        return Script().show(title, text, std::vector<MessageBoxButton>(buttons, buttons + count));
    VideoScope video;
    if (!video.HasDisplay()) return MESSAGE_BOX_UNAVAILABLE;
    std::vector<SDL_MessageBoxButtonData> data;
    for (int32_t i = 0; i < count; ++i) data.push_back({0, buttons[i].id, buttons[i].text});
    const std::string shown = MessageBox_LayoutText(text);
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                 nullptr,
                                 title,
                                 shown.c_str(),
                                 static_cast<int>(data.size()),
                                 data.data(),
                                 nullptr};
    int chosen = MESSAGE_BOX_CLOSED;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return MESSAGE_BOX_UNAVAILABLE;
    return chosen < 0 ? MESSAGE_BOX_CLOSED : chosen;
}

bool MessageBox_SetClipboardText(const char* text) {
    if (text == nullptr) text = "";
    if (Script().clipboard) return Script().clipboard(text);
    VideoScope video;
    if (!video.HasDisplay()) return false;
    if (SDL_SetClipboardText(text) != 0) return false;
    video.Keep();
    return true;
}

bool MessageBox_IsDisplayAvailable() {
    if (Script().show) return true;
    VideoScope video;
    return video.HasDisplay();
}

// True when a debugger traces the process ("TracerPid:" of the process status non-zero).
static bool IsTraced() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

void Host_BreakIntoDebugger() {
    if (IsTraced()) std::raise(SIGTRAP);
}
