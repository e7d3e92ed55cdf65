// The HTTP built-ins of the file group: they check the address, build the request's header
// text and choose what the finished response becomes (a text, a file in the save area or
// the bytes of a buffer), delivered as the result map of an HTTP event (62).
#pragma once

#include <cstdint>

#include "code/object.h"

// http_get(url): the request id, or -1 for an address not starting "http://" or "https://".
void F_HttpGet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// http_get_file(url, file): as http_get; the response is written to file in the save area.
void F_HttpGetFile(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// http_post_string(url, text): a form POST of the text; the request id or -1.
void F_HttpPostString(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// http_request(url, method, header map, body): body a text or a buffer (an empty buffer
// receives the response); the request id or -1.
void F_HttpRequest(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// http_get_request_crossorigin(): the empty text (the setting governs nothing here).
void F_HttpGetRequestCrossorigin(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                 RValue* args);
// http_set_request_crossorigin(value): does nothing.
void F_HttpSetRequestCrossorigin(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                 RValue* args);
