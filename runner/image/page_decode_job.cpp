/*
 * Runs page decodes on a worker pool. A queueing call packs its arguments into a heap record, the
 * pool passes that record to a run function, and the run function decodes the page and reports
 * through the callback. The record changes hands once, from the queueing call to the run function,
 * which frees it when it returns. PNG and QOIF pages differ only in their run function and in
 * scaling, which the QOIF path never asks for.
 */
#include "image/page_decode_job.h"

#include "image/image_png.h"
#include "image/image_qoif.h"
#include "platform/job_worker.h"

namespace {

struct DecodeJob {
    const uint8_t* page;
    size_t size;
    bool scaled;
    PageDecodeCallback callback;
    void* context;
};

void Deliver(const DecodeJob& job, std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height) {
    if (pixels == nullptr) width = height = -1;
    job.callback(std::move(pixels), width, height, job.context);
}

void RunPng(void* data) {
    const std::unique_ptr<DecodeJob> job(static_cast<DecodeJob*>(data));
    // A decoder state of the job's own: the shared one belongs to the main thread.
    PngDecoder decoder(job->page, job->size);
    if (!ReadPNG(&decoder)) return Deliver(*job, nullptr, -1, -1);
    int32_t width = decoder.width, height = decoder.height;
    // Halving works in place, so the block keeps its full-size allocation while the reported width
    // and height shrink.
    if (job->scaled) Bitmap_HalveByFactor(decoder.pixels.get(), &width, &height, Texture_GetGlobalScale());
    Deliver(*job, std::move(decoder.pixels), width, height);
}

void RunQoif(void* data) {
    const std::unique_ptr<DecodeJob> job(static_cast<DecodeJob*>(data));
    int32_t width = -1, height = -1;
    std::unique_ptr<uint32_t[]> pixels = Image_DecodeQoif(job->page, job->size, &width, &height);
    Deliver(*job, std::move(pixels), width, height);
}

bool Queue(JobWorkerPool& pool, JobFunction run, const uint8_t* page, size_t size,
           PageDecodeCallback callback, void* context, bool scaled) {
    if (page == nullptr || size == 0 || callback == nullptr) return false;
    auto job = std::make_unique<DecodeJob>(DecodeJob{page, size, scaled, callback, context});
    // A negative answer means the job was not taken, so the record is still owned here and freed
    // on return.
    if (pool.Submit(run, 0, job.get()) < 0) return false;
    job.release();  // the job's function owns it now
    return true;
}

}  // namespace

bool PagePng_QueueDecode(JobWorkerPool& pool, const uint8_t* page, size_t size, PageDecodeCallback callback,
                         void* context, bool scaled) {
    return Queue(pool, RunPng, page, size, callback, context, scaled);
}

bool PageQoif_QueueDecode(JobWorkerPool& pool, const uint8_t* page, size_t size, PageDecodeCallback callback,
                          void* context) {
    return Queue(pool, RunQoif, page, size, callback, context, false);
}
