// The dialog and high-score built-ins of the interaction group.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_interaction.h"
#include "graphics/text.h"
#include "io/dialogs.h"
#include "io/high_score.h"
#include "io/input_state.h"
#include "option/header.h"
#include "support/file_access.h"

// The modal dialogs run through io/dialogs, which serves a connected remote debugger from
// its service thread meanwhile and tells it "Show modal dialog".

namespace {

// Argument i as text (any value's text form); empty when it was not given.
std::string TextArg(int argc, const RValue* args, int i) {
    return i < argc ? std::string(Arg_GetString(args, i)) : std::string();
}

int32_t IntArg(int argc, const RValue* args, int i) {
    return i < argc ? Arg_GetInt32(args, i) : 0;
}

const char* Caption() {
    return Interaction_GetDialogCaption();
}

// The chosen path as the result (the empty string when cancelled); a chosen path joins the
// sandbox's allow list so the file functions may use it.
void SetChosenPath(RValue* result, const std::optional<std::string>& path, PathList& allowList) {
    if (path) FileAccess_AllowPath(allowList, path->c_str(), false);
    Value_SetString(result, path ? path->c_str() : "");
    IO_Clear();
}

// What the _ext and plain file built-ins share: filter, name, and optionally folder and title.
struct FileDialogArgs {
    std::string filter, name, folder, title;
};

FileDialogArgs ReadFileArgs(int argc, const RValue* args, bool extended) {
    FileDialogArgs read{TextArg(argc, args, 0), TextArg(argc, args, 1), {}, {}};
    if (extended) {
        read.folder = TextArg(argc, args, 2);
        read.title = TextArg(argc, args, 3);
    }
    return read;
}

}  // namespace

// ---- Modal dialogs -------------------------------------------------------------------------

void F_ShowMessage(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string text = TextArg(argc, args, 0);
    Message_Modal(Caption(), text.c_str());
    IO_Clear();
}

void F_ShowQuestion(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string text = TextArg(argc, args, 0);
    const bool yes = Question_Modal(Caption(), text.c_str());
    Value_SetReal(result, yes ? 1.0 : 0.0);
    IO_Clear();
}

// OK gives the text read as a number (0 when it starts with none); Cancel leaves the result
// undefined.
void F_GetInteger(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string prompt = TextArg(argc, args, 0);
    const std::string initial = TextArg(argc, args, 1);
    std::string answer;
    if (InputQuery_Modal(Caption(), prompt.c_str(), initial.c_str(), &answer))
        Value_SetReal(result, std::strtod(answer.c_str(), nullptr));
    IO_Clear();
}

void F_GetString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string prompt = TextArg(argc, args, 0);
    const std::string initial = TextArg(argc, args, 1);
    std::string answer;
    if (!InputQuery_Modal(Caption(), prompt.c_str(), initial.c_str(), &answer)) answer.clear();
    Value_SetString(result, answer.c_str());
    IO_Clear();
}

// The message is raised as a script error as it stands, never read as a format; the abort
// flag is read and changes nothing.
void F_ShowError(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string message = TextArg(argc, args, 0);
    if (argc >= 2) (void)Arg_GetBool(args, 1);
    if (Header_IsNewerRuntime()) DebugConsole_Printf("Show error\n");
    Runtime_ErrorText(message.c_str());
}

void F_ShowInfo(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    DebugConsole_Printf("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    DebugConsole_Printf("load_info(str) not supported\n");
    Value_SetReal(result, 0.0);
}

// ---- Asynchronous dialogs ------------------------------------------------------------------

void F_ShowMessageAsync(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string text = TextArg(argc, args, 0);
    Value_SetReal(result, Message_Async(Caption(), text.c_str()));
}

void F_ShowQuestionAsync(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string text = TextArg(argc, args, 0);
    Value_SetReal(result, Question_Async(Caption(), text.c_str()));
}

void F_GetStringAsync(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string prompt = TextArg(argc, args, 0);
    const std::string initial = TextArg(argc, args, 1);
    Value_SetReal(result, InputQuery_Async(Caption(), prompt.c_str(), initial.c_str()));
}

void F_GetLoginAsync(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string user = TextArg(argc, args, 0);
    const std::string password = TextArg(argc, args, 1);
    Value_SetReal(result, Login_Async(user.c_str(), password.c_str()));
}

// ---- File dialogs --------------------------------------------------------------------------

void F_GetOpenFilename(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const FileDialogArgs read = ReadFileArgs(argc, args, false);
    SetChosenPath(result, Dialog_GetOpenFilename(read.filter.c_str(), read.name.c_str(), nullptr, nullptr),
                  FileAccess_BundleAllowList());
}

void F_GetOpenFilenameExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const FileDialogArgs read = ReadFileArgs(argc, args, true);
    SetChosenPath(result,
                  Dialog_GetOpenFilename(read.filter.c_str(), read.name.c_str(), read.folder.c_str(),
                                         read.title.c_str()),
                  FileAccess_BundleAllowList());
}

void F_GetSaveFilename(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const FileDialogArgs read = ReadFileArgs(argc, args, false);
    SetChosenPath(result, Dialog_GetSaveFilename(read.filter.c_str(), read.name.c_str(), nullptr, nullptr),
                  FileAccess_SaveAllowList());
}

void F_GetSaveFilenameExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const FileDialogArgs read = ReadFileArgs(argc, args, true);
    SetChosenPath(result,
                  Dialog_GetSaveFilename(read.filter.c_str(), read.name.c_str(), read.folder.c_str(),
                                         read.title.c_str()),
                  FileAccess_SaveAllowList());
}

// ---- High scores ---------------------------------------------------------------------------

void F_HighscoreClear(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Score_Clear();
}

void F_HighscoreAdd(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string name = TextArg(argc, args, 0);
    Score_Add(name.c_str(), IntArg(argc, args, 1));
}

void F_HighscoreValue(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, Score_GetValue(IntArg(argc, args, 0)));
}

// A place without a name, or outside 1 to 10, gives the empty string.
void F_HighscoreName(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::optional<std::string>& name = Score_GetName(IntArg(argc, args, 0));
    Value_SetString(result, name ? name->c_str() : "");
}

void F_DrawHighscore(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int64_t x1 = IntArg(argc, args, 0), y1 = IntArg(argc, args, 1);
    const int64_t x2 = IntArg(argc, args, 2), y2 = IntArg(argc, args, 3);
    const int64_t step = (y2 - y1) / 10;  // 64 bits: the difference of two int32 may not fit
    for (int32_t place = 1; place <= HIGH_SCORE_PLACES; ++place) {
        const auto y = static_cast<float>(y1 + (place - 1) * step);
        const std::optional<std::string>& name = Score_GetName(place);
        GR_Text_Draw(static_cast<float>(x1), y, name ? name->c_str() : "", -1, -1);
        char value[16];
        std::snprintf(value, sizeof value, "%d", Score_GetValue(place));
        GR_Text_Draw(static_cast<float>(x2 - GR_Text_Width(value, -1, -1)), y, value, -1, -1);
    }
}
