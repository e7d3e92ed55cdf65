#include "function/function_http.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/console.h"
#include "code/value.h"
#include "host/http_client.h"
#include "networking/http_headers.h"
#include "networking/http_request.h"
#include "support/ds_map.h"
#include "support/load_save.h"

namespace {

// Bytes of a resolved save-area path.
constexpr size_t kPathSize = 1024;

// The buffer an http_request response goes into. The slot's generation is kept, so a buffer
// freed meanwhile (and its slot reused) is never written.
struct BufferTarget {
    int32_t buffer = -1;
    uint32_t generation = 0;
    bool released = false;  // the users count raised at the start has been lowered
};

bool IsHttpAddress(const char* url) {
    return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

void SetReal(RValue* result, double value) {
    Value_SetReal(result, value);
}

// The record behind a completion: every HTTP record is one of ours.
const HTTP_REQ_CONTEXT_WIN32* HttpRecord(const HTTP_REQ_CONTEXT* record) {
    return static_cast<const HTTP_REQ_CONTEXT_WIN32*>(record);
}

// 0 for a response that arrived whole and is not empty, else -1. A transfer that failed part
// way is not reported as a success, whatever it received before the failure.
double StatusOf(const HTTP_REQ_CONTEXT* record) {
    return record->received > 0 && !HttpRecord(record)->transferFailed ? 0 : -1;
}

const char* UrlOf(const HTTP_REQ_CONTEXT* record) {
    return record->url != nullptr ? record->url : "";
}

// http_get, http_post_string and text http_request: the response as a text.
int32_t Http_CompleteText(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    const int32_t received = record->received;
    std::string text;
    if (record->data != nullptr && received > 0)
        text.assign(reinterpret_cast<const char*>(record->data), received);
    *map = CreateDsMap(6, "id", static_cast<double>(record->id), nullptr, "url", 0.0, UrlOf(record), "result",
                       0.0, text.c_str(), "http_status", static_cast<double>(record->httpStatus), nullptr,
                       "response_headers", static_cast<double>(record->headerMap), nullptr, "status",
                       StatusOf(record), nullptr);
    return ASYNC_EVENT_HTTP;
}

// http_get_file: the response written to the save-area path the request carries.
int32_t Http_CompleteFile(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    const auto* path = static_cast<const std::string*>(userData);
    const std::string target = path != nullptr ? *path : "";
    bool written = false;
    if (!HttpRecord(record)->transferFailed && !target.empty())
        written = LoadSave_WriteSaveFile(target.c_str(), record->data, record->received);
    *map = CreateDsMap(6, "id", static_cast<double>(record->id), nullptr, "url", 0.0, UrlOf(record), "result",
                       0.0, target.c_str(), "http_status", static_cast<double>(record->httpStatus), nullptr,
                       "response_headers", static_cast<double>(record->headerMap), nullptr, "status",
                       written ? 0.0 : -1.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

void Http_CleanupFile(HTTP_REQ_CONTEXT* record) {
    delete static_cast<std::string*>(record->userData);
    record->userData = nullptr;
}

// Lowers the users count the request raised on its buffer (once).
void ReleaseTarget(BufferTarget* target) {
    if (target->released) return;
    target->released = true;
    IBuffer* buffer = Buffer_GetIfGeneration(target->buffer, target->generation);
    if (buffer == nullptr) return;
    if (--buffer->users < 0) {
        OutputConsole_Printf("Decrementing buffer ref count to less than zero\n");
        buffer->users = 0;
    }
}

// http_request into an empty buffer: the response copied in at the buffer's position.
int32_t Http_CompleteBuffer(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    auto* target = static_cast<BufferTarget*>(userData);
    IBuffer* buffer =
        target != nullptr ? Buffer_GetIfGeneration(target->buffer, target->generation) : nullptr;
    const int32_t received = record->received;
    double result = -1;
    double status = -1;
    if (buffer != nullptr) {
        if (received > 0 && !HttpRecord(record)->transferFailed) {
            const int32_t end =
                Buffer_CopyMemory(buffer, record->data, received, 0, received, buffer->position,
                                  buffer->IsGrow(), buffer->IsWrap(), false);
            if (end >= 0) buffer->position = end;
        }
        result = buffer->position;
        status = StatusOf(record);
    }
    if (target != nullptr) ReleaseTarget(target);
    *map = CreateDsMap(8, "id", static_cast<double>(record->id), nullptr, "url", 0.0, UrlOf(record), "result",
                       result, nullptr, "http_status", static_cast<double>(record->httpStatus), nullptr,
                       "response_headers", static_cast<double>(record->headerMap), nullptr, "contentLength",
                       static_cast<double>(received), nullptr, "sizeDownloaded",
                       static_cast<double>(received), nullptr, "status", status, nullptr);
    return ASYNC_EVENT_HTTP;
}

void Http_CleanupBuffer(HTTP_REQ_CONTEXT* record) {
    auto* target = static_cast<BufferTarget*>(record->userData);
    if (target == nullptr) return;
    ReleaseTarget(target);
    delete target;
    record->userData = nullptr;
}

// The fourth argument of http_request read as a body.
struct RequestBody {
    std::string text;
    bool isText = false;
    int32_t bufferIndex = -1;
    IBuffer* buffer = nullptr;
    int64_t length = -1;  // bytes available to send; -1 for none
};

RequestBody ReadBody(const RValue* arg) {
    RequestBody body;
    const uint32_t kind = Value_Kind(arg);
    if (kind == VALUE_STRING) {
        body.isText = true;
        if (arg->str != nullptr && arg->str->text != nullptr) body.text = arg->str->text;
        body.length = static_cast<int64_t>(body.text.size());
        return body;
    }
    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
        body.bufferIndex = Value_AsInt32(arg);
    body.buffer = Buffer_Get(body.bufferIndex);
    if (body.buffer != nullptr && body.buffer->used != 0) body.length = body.buffer->used;
    return body;
}

// Starts an http_request whose arguments have been checked; its id or -1.
int32_t StartRequest(const char* url, const char* method, const HttpHeaderText& headers, RequestBody* body) {
    // Never more than the body holds, whatever the headers said.
    const int32_t sendLength =
        body->length < 0 ? -1
                         : static_cast<int32_t>(std::clamp<int64_t>(headers.contentLength, 0, body->length));
    if (body->isText)
        return Http_Request(url, method, headers.text.c_str(), body->text.data(), Http_CompleteText, nullptr,
                            nullptr, sendLength, headers.cookie);
    if (body->buffer != nullptr && body->length > 0)
        return Http_Request(url, method, headers.text.c_str(), body->buffer->data, Http_CompleteText, nullptr,
                            nullptr, sendLength, headers.cookie);
    if (body->buffer == nullptr)
        return Http_Request(url, method, headers.text.c_str(), nullptr, Http_CompleteText, nullptr, nullptr,
                            -1, headers.cookie);
    // An empty buffer receives the response; its users count keeps buffer_delete away.
    auto* target = new BufferTarget{body->bufferIndex, Buffer_GetGeneration(body->bufferIndex), false};
    ++body->buffer->users;
    return Http_Request(url, method, headers.text.c_str(), nullptr, Http_CompleteBuffer, Http_CleanupBuffer,
                        target, -1, headers.cookie);
}

}  // namespace

void F_HttpGet(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Http_SetInUse();
    SetReal(result, -1);
    if (argc < 1) return;
    const char* url = Arg_GetString(args, 0);
    if (!IsHttpAddress(url)) return;
    SetReal(result, Http_Get(url, Http_CompleteText, nullptr, nullptr));
}

void F_HttpGetFile(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Http_SetInUse();
    SetReal(result, -1);
    if (argc < 2) return;
    const char* url = Arg_GetString(args, 0);
    const char* file = Arg_GetString(args, 1);
    if (!IsHttpAddress(url)) return;
    char path[kPathSize] = {};
    LoadSave_SavePath(path, sizeof path, file);
    if (path[0] != '\0') File_CreateFolderFor(path);
    SetReal(result, Http_Get(url, Http_CompleteFile, Http_CleanupFile, new std::string(path)));
}

void F_HttpPostString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Http_SetInUse();
    SetReal(result, -1);
    if (argc < 2) return;
    const char* url = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    if (!IsHttpAddress(url)) return;
    SetReal(result, Http_Post(url, text, Http_CompleteText, nullptr, nullptr));
}

void F_HttpRequest(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Http_SetInUse();
    SetReal(result, -1);
    if (argc < 4) return;
    const char* url = Arg_GetString(args, 0);
    const std::string method = Arg_GetString(args, 1);
    const int32_t headerMap = Arg_GetInt32(args, 2);
    RequestBody body = ReadBody(&args[3]);
    const HttpHeaderText headers = HttpHeaders_FromMap(headerMap, body.length);
    // A key or value holding a line break would let the game's data write headers (or a
    // whole request) of its own choosing: the request is refused.
    if (headers.refused) {
        std::string shown = headers.refusedKey;
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        }
        DebugConsole_Printf("http_request: header \"%s\" refused: CR, LF or NUL in its name or value\n",
                            shown.c_str());
        return;
    }
    if (!IsHttpAddress(url)) return;
    if (!Host_HttpIsMethodToken(method)) {
        DebugConsole_Printf("http_request: method refused: not an HTTP method name\n");
        return;
    }
    SetReal(result, StartRequest(url, method.c_str(), headers, &body));
}

void F_HttpGetRequestCrossorigin(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetString(result, "");
}

void F_HttpSetRequestCrossorigin(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}
