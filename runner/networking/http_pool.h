// The HTTP worker pool behind networking/http_request.h: the table of running workers, the
// queue of requests waiting for one, and the set of HTTP records not yet deleted (so that a
// shutdown can stop, join and release every one of them).
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT_WIN32;

// Starts the record's worker, or parks it in waitState when every worker is busy. False when
// the thread could not be made: the record has then been cleaned up and removed.
bool HttpPool_Launch(HTTP_REQ_CONTEXT_WIN32* record, int32_t waitState);
// Notes a new HTTP record (its constructor).
void HttpPool_Register(HTTP_REQ_CONTEXT_WIN32* record);
// Forgets an HTTP record (its destructor).
void HttpPool_Unregister(HTTP_REQ_CONTEXT_WIN32* record);
