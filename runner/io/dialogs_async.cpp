// The asynchronous dialogs: request records of the asynchronous request list, one queue,
// only the oldest on screen.
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "host/dialog.h"
#include "io/dialogs.h"
#include "networking/async_event.h"

namespace {

enum DialogKind : int32_t {
    DIALOG_INPUT = 0,
    DIALOG_QUESTION = 1,
    DIALOG_MESSAGE = 2,
    DIALOG_LOGIN = 3,
};

struct DIALOG_REQ_CONTEXT;

// Oldest first; the records belong to the request list, which deletes them after their
// event (or at shutdown), and each record takes itself out of here when deleted.
std::deque<DIALOG_REQ_CONTEXT*>& Queue() {
    static std::deque<DIALOG_REQ_CONTEXT*> queue;
    return queue;
}

int32_t CompleteDialog(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
void PollDialog(HTTP_REQ_CONTEXT* record);

// One asynchronous dialog: what it shows, its window while on screen, and its answer.
struct DIALOG_REQ_CONTEXT final : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(DialogKind what, HostDialogRequest shown)
        : HTTP_REQ_CONTEXT(nullptr, 0, CompleteDialog, nullptr, nullptr, false),
          kind(what),
          request(std::move(shown)) {
        onPass = PollDialog;
    }
    ~DIALOG_REQ_CONTEXT() override {
        std::deque<DIALOG_REQ_CONTEXT*>& queue = Queue();
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (*it != this) continue;
            queue.erase(it);
            break;
        }
    }
    DialogKind kind;
    HostDialogRequest request;
    std::unique_ptr<HostDialog> window;  // while on screen
    HostDialogAnswer answer;
};

void ShowNext() {
    if (Queue().empty()) return;
    DIALOG_REQ_CONTEXT* next = Queue().front();
    if (!next->window) next->window = HostDialog_Start(next->request);
}

// The dispatcher's visit (main thread, list locked): the dialog on screen is asked whether
// it has been answered; once it has, the record is complete and its event comes next.
void PollDialog(HTTP_REQ_CONTEXT* record) {
    auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(record);
    if (!dialog->window || dialog->state == REQUEST_COMPLETE) return;
    HostDialogAnswer answer;
    if (!dialog->window->Poll(&answer)) return;
    dialog->window.reset();
    answer.text = Dialog_CutText(answer.text.c_str(), DIALOG_TEXT_MAX);
    answer.password = Dialog_CutText(answer.password.c_str(), DIALOG_TEXT_MAX);
    dialog->answer = std::move(answer);
    dialog->state = REQUEST_COMPLETE;
}

void AddString(int32_t map, const char* key, const std::string& value) {
    const AsyncMapService* service = AsyncEvent_GetMapService();
    if (service != nullptr && service->addString != nullptr) service->addString(map, key, value.c_str());
}

// The result map of an answered dialog.
int32_t BuildMap(const DIALOG_REQ_CONTEXT& dialog) {
    const HostDialogAnswer& answer = dialog.answer;
    const int32_t map = AsyncEvent_CreateMap();
    AsyncEvent_MapAddReal(map, "id", dialog.id);
    switch (dialog.kind) {
        case DIALOG_INPUT:
        case DIALOG_QUESTION: {
            std::string text;
            if (answer.confirmed) text = dialog.kind == DIALOG_QUESTION ? "1" : answer.text;
            AddString(map, "result", text);
            AsyncEvent_MapAddReal(map, "value", std::strtod(text.c_str(), nullptr));
            AsyncEvent_MapAddReal(map, "status", answer.confirmed ? 1 : 0);
            break;
        }
        case DIALOG_MESSAGE:
            AsyncEvent_MapAddReal(map, "status", 1);
            break;
        case DIALOG_LOGIN: {
            const bool given = answer.confirmed && !answer.text.empty();
            AddString(map, "username", answer.confirmed ? answer.text : std::string());
            AddString(map, "password", answer.confirmed ? answer.password : std::string());
            AsyncEvent_MapAddReal(map, "status", given ? static_cast<double>(answer.text.size()) + 1 : 0);
            break;
        }
    }
    return map;
}

// Completion in the HTTP phase: the result map, the queue moves on, event 63.
int32_t CompleteDialog(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(record);
    *map = BuildMap(*dialog);
    std::deque<DIALOG_REQ_CONTEXT*>& queue = Queue();
    if (!queue.empty() && queue.front() == dialog) queue.pop_front();
    ShowNext();
    return ASYNC_EVENT_DIALOG;
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Queues a dialog (shown at once when none is waiting) and returns its id.
int32_t Enqueue(DialogKind kind, HostDialogRequest request) {
    auto* dialog = new DIALOG_REQ_CONTEXT(kind, std::move(request));  // owned by the request list
    const int32_t id = dialog->id;
    Queue().push_back(dialog);
    if (Queue().size() == 1) ShowNext();
    return id;
}

HostDialogRequest Request(HostDialogKind kind, const char* caption, const char* prompt) {
    HostDialogRequest request;
    request.kind = kind;
    request.caption = OrEmpty(caption);
    request.prompt = OrEmpty(prompt);
    return request;
}

}  // namespace

int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText) {
    HostDialogRequest request = Request(HostDialogKind::Input, caption, prompt);
    request.defaultText = Dialog_CutText(defaultText, DIALOG_TEXT_MAX);
    return Enqueue(DIALOG_INPUT, std::move(request));
}

int32_t Question_Async(const char* caption, const char* question) {
    return Enqueue(DIALOG_QUESTION, Request(HostDialogKind::Question, caption, question));
}

int32_t Message_Async(const char* caption, const char* message) {
    return Enqueue(DIALOG_MESSAGE, Request(HostDialogKind::Message, caption, message));
}

int32_t Login_Async(const char* defaultUser, const char* defaultPassword) {
    HostDialogRequest request = Request(HostDialogKind::Login, "Login", "");
    request.defaultText = Dialog_CutText(defaultUser, DIALOG_TEXT_MAX);
    request.password = Dialog_CutText(defaultPassword, DIALOG_TEXT_MAX);
    return Enqueue(DIALOG_LOGIN, std::move(request));
}

int32_t Dialog_QueueLength() {
    return static_cast<int32_t>(Queue().size());
}
