// Page decoding on the job workers, for pages read from texture-group files: the page's
// pixels are made on a worker thread and handed to a callback there; the texture is made
// from them later on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class JobWorkerPool;

// Called exactly once per queued job, on the worker that ran it: width x height 32-bit
// pixels (red first, top row first) that the callback takes over, or null with width and
// height -1 when the page could not be decoded.
using PageDecodeCallback = void (*)(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height,
                                    void* context);

// Queues the decode of a PNG page (halved by the texture global scale when scaled) or of a
// "fioq"/"2zoq" page. The bytes stay the caller's and must outlive the job. False, with
// nothing queued, for no bytes, a size of 0 or no callback; else whether the pool took it.
bool PagePng_QueueDecode(JobWorkerPool& pool, const uint8_t* page, size_t size, PageDecodeCallback callback,
                         void* context, bool scaled);
bool PageQoif_QueueDecode(JobWorkerPool& pool, const uint8_t* page, size_t size, PageDecodeCallback callback,
                          void* context);
