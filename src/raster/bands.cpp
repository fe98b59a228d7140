// Banded drawing: the queue of a frame's fills and the draw threads that take
// its bands (see raster.h and bands.h).
#include "raster/bands.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

enum {
    QUEUE_BYTES = 1 << 20,  // about 3000 triangles; a full queue is drawn and starts again
    BANDS_PER_THREAD = 4,   // bands of unequal work even out when each thread takes several
    MAX_BANDS = (int)MAX_DRAW_THREADS * (int)BANDS_PER_THREAD,
    PUBLISH_BYTES = 8192,  // queued records are handed to the helpers in batches of about this much
};

// ---- the draw threads and the queue ---------------------------------------------
//
// The helper threads (the draw threads but the calling one) serve two kinds of
// work, both under one mutex:
// - the queue of an open frame, while the calling thread is still filling it:
//   records up to `published` may be drawn. Each band has a cursor (the bytes of
//   the queue drawn in it) and is drawn by one thread at a time, in order: a
//   thread claims a band that has records left, draws them without the lock and
//   moves its cursor. DrawQueuedFaces publishes everything, claims bands itself
//   until none has records left, and waits for the bands others hold; then the
//   queue starts again.
// - a job (RunBands): a function over bands 0 .. bands - 1 that the calling
//   thread publishes with a new generation; each band is taken once, by raising
//   `ticket`, whose top half holds the generation, so a helper that wakes late can
//   never take a band of a later job.

struct Job {
    void (*run)(void *context, int band);
    void *context;
    int bands;
};

struct Queue {
    uint32_t *frame;              // the frame open for bands, or null
    SpanLayout layout;            // its width and origin (the clip columns are each fill's)
    int64_t band_top[MAX_BANDS];  // first row of each band (centred)
    int bands;
    size_t used;              // bytes of queued records (the calling thread's)
    size_t published;         // of them, those the helpers may draw
    size_t drawn[MAX_BANDS];  // each band's cursor
    bool busy[MAX_BANDS];     // a thread is drawing the band
};

struct ThreadPool {
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::thread helpers[MAX_DRAW_THREADS - 1];
    int started = 0;  // helpers made
    int taking = 0;   // helpers that take part (the first ones)
    int sleeping = 0;
    bool stopping = false;
    uint32_t generation = 0;
    Job job = {};
    std::atomic<uint64_t> ticket{0};  // generation << 32 | next band
    int done = 0;                     // bands finished in the current job
    Queue queue = {};

    ~ThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (int i = 0; i < started; i++) helpers[i].join();
    }
};

ThreadPool pool;
Queue &queue = pool.queue;
alignas(QUEUE_ALIGN) unsigned char queue_bytes[QUEUE_BYTES];
int draw_threads = 0;  // 0: not yet decided

// ---- jobs ------------------------------------------------------------------------

// The next band of generation `generation`, or -1 when there is none left.
int TakeBand(uint32_t generation, int bands)
{
    uint64_t ticket = pool.ticket.load();
    for (;;) {
        if ((uint32_t)(ticket >> 32) != generation || (int)(uint32_t)ticket >= bands) return -1;
        if (pool.ticket.compare_exchange_weak(ticket, ticket + 1)) return (int)(uint32_t)ticket;
    }
}

// Takes bands of the job until none is left.
void TakeBands(uint32_t generation, const Job &job)
{
    RoundDownScope round_down;  // the rounding mode is each thread's own
    int finished = 0;
    for (int band; (band = TakeBand(generation, job.bands)) >= 0; finished++) job.run(job.context, band);
    if (finished == 0) return;
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.done += finished;
    if (pool.done == job.bands) pool.finished.notify_all();
}

// ---- the queue -------------------------------------------------------------------

// Records [from, to) of the queue, limited to one band's rows.
void DrawBandRange(int band, size_t from, size_t to)
{
    int64_t first = band == 0 ? INT64_MIN : queue.band_top[band];
    int64_t last = band + 1 == queue.bands ? INT64_MAX : queue.band_top[band + 1] - 1;
    RASTER_CHECK_ROUNDING();
    for (size_t at = from; at < to;) {
        const QueuedPolygon *q = (const QueuedPolygon *)(queue_bytes + at);
        if (q->bottom_row >= first && q->top_row <= last) q->draw(q, first, last);
        at += q->bytes;
    }
}

// A band with published records left that no thread holds, or -1 (under the mutex).
int FreeBandWithWork()
{
    if (!queue.frame) return -1;
    for (int band = 0; band < queue.bands; band++)
        if (!queue.busy[band] && queue.drawn[band] < queue.published) return band;
    return -1;
}

bool EveryBandDrawn()
{
    for (int band = 0; band < queue.bands; band++)
        if (queue.busy[band] || queue.drawn[band] < queue.published) return false;
    return true;
}

// Claims a band and draws what it has left; the lock is held on entry and on return.
void DrawOneBand(std::unique_lock<std::mutex> &lock, int band)
{
    queue.busy[band] = true;
    size_t from = queue.drawn[band], to = queue.published;
    lock.unlock();
    {
        RoundDownScope round_down;  // the rounding mode is each thread's own
        DrawBandRange(band, from, to);
    }
    lock.lock();
    queue.drawn[band] = to;
    queue.busy[band] = false;
    pool.finished.notify_all();
}

void HelperLoop(int index)
{
    uint32_t seen = 0;
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        bool job = false;
        int band = -1;
        auto ready = [&] {
            if (pool.stopping) return true;
            if (index >= pool.taking) return false;
            job = pool.generation != seen;
            return job || (band = FreeBandWithWork()) >= 0;
        };
        if (!ready()) {
            pool.sleeping++;
            pool.wake.wait(lock, ready);
            pool.sleeping--;
        }
        if (pool.stopping) return;
        if (job) {
            seen = pool.generation;
            Job taken = pool.job;
            lock.unlock();
            TakeBands(seen, taken);
            lock.lock();
        } else {
            DrawOneBand(lock, band);
        }
    }
}

// Makes the helpers the thread count needs (under the mutex).
void StartHelpers(int helpers)
{
    while (pool.started < helpers) {
        int index = pool.started++;
        pool.helpers[index] = std::thread(HelperLoop, index);
    }
    pool.taking = helpers;
}

// Hands what is queued to the helpers, waking those that sleep (under the mutex).
void PublishQueued()
{
    queue.published = queue.used;
    if (pool.sleeping > 0) pool.wake.notify_all();
}

int ThreadsFromEnvironment()
{
    unsigned cores = std::thread::hardware_concurrency();
    int threads = cores == 0 ? 1 : cores > MAX_DRAW_THREADS ? (int)MAX_DRAW_THREADS : (int)cores;
    const char *value = getenv("VELQ_THREADS");
    if (!value) return threads;
    char *end = nullptr;
    long asked = strtol(value, &end, 10);
    if (end != value && *end == 0 && asked >= 1 && asked <= MAX_DRAW_THREADS) return (int)asked;
    fprintf(stderr, "velq: VELQ_THREADS=\"%s\" is not a number of threads from 1 to %d; drawing on %d\n", value,
            (int)MAX_DRAW_THREADS, threads);
    return threads;
}

}  // namespace

void SetDrawThreads(int threads)
{
    CloseFrameBands();
    draw_threads = threads < 1 ? 1 : threads > MAX_DRAW_THREADS ? (int)MAX_DRAW_THREADS : threads;
}

int DrawThreads()
{
    if (draw_threads == 0) draw_threads = ThreadsFromEnvironment();
    return draw_threads;
}

void RunBands(void (*job)(void *context, int band), void *context, int bands)
{
    int helpers = DrawThreads() - 1;
    if (helpers > bands - 1) helpers = bands - 1;
    if (helpers <= 0) {
        for (int band = 0; band < bands; band++) job(context, band);
        return;
    }
    uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        StartHelpers(helpers);
        pool.job = {job, context, bands};
        pool.done = 0;
        generation = ++pool.generation;
        pool.ticket.store((uint64_t)generation << 32);
    }
    pool.wake.notify_all();
    TakeBands(generation, pool.job);
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.finished.wait(lock, [&] { return pool.done == bands; });
}

namespace {

struct RowBands {
    void (*rows)(void *context, int top, int bottom);
    void *context;
    int first, count, bands;
};

void RunRowBand(void *context, int band)
{
    const RowBands *r = (const RowBands *)context;
    int top = r->first + (int)((int64_t)r->count * band / r->bands);
    int bottom = r->first + (int)((int64_t)r->count * (band + 1) / r->bands);
    if (bottom > top) r->rows(r->context, top, bottom);
}

}  // namespace

void RunRowBands(void (*rows)(void *context, int top, int bottom), void *context, int first, int count)
{
    if (count <= 0) return;
    RowBands r = {rows, context, first, count, DrawThreads() < count ? DrawThreads() : count};
    RunBands(RunRowBand, &r, r.bands);
}

void OpenFrameBands(uint32_t *frame)
{
    CloseFrameBands();
    int threads = DrawThreads();
    if (threads <= 1 || !frame || raster_state.viewport.height <= 0) return;
    int64_t top = raster_state.viewport.ymin,
            rows = (int64_t)raster_state.viewport.ymax - raster_state.viewport.ymin + 1;
    int bands = threads * BANDS_PER_THREAD;
    if (rows < bands) bands = rows > 1 ? (int)rows : 1;
    std::lock_guard<std::mutex> lock(pool.mutex);
    StartHelpers(threads - 1);
    queue.frame = frame;
    queue.layout = CurrentLayout();
    queue.bands = bands;
    for (int band = 0; band < bands; band++) {
        queue.band_top[band] = top + rows * band / bands;
        queue.drawn[band] = 0;
        queue.busy[band] = false;
    }
    queue.used = queue.published = 0;
}

void DrawQueuedFaces()
{
    if (queue.used == 0) return;
    std::unique_lock<std::mutex> lock(pool.mutex);
    PublishQueued();
    for (int band; (band = FreeBandWithWork()) >= 0;) DrawOneBand(lock, band);
    pool.finished.wait(lock, EveryBandDrawn);
    queue.used = queue.published = 0;
    for (int band = 0; band < queue.bands; band++) queue.drawn[band] = 0;
}

void CloseFrameBands()
{
    DrawQueuedFaces();
    std::lock_guard<std::mutex> lock(pool.mutex);
    queue.frame = nullptr;
}

bool QueueTakes(const SpanLayout &layout)
{
    return queue.frame && layout.width == queue.layout.width && layout.centre == queue.layout.centre;
}

void *QueueRoom(size_t bytes)
{
    bytes = QueueRounded(bytes);
    if (bytes > QUEUE_BYTES) return nullptr;
    if (queue.used + bytes > QUEUE_BYTES) DrawQueuedFaces();
    if (queue.used - queue.published >= PUBLISH_BYTES) {
        std::lock_guard<std::mutex> lock(pool.mutex);
        PublishQueued();
    }
    void *room = queue_bytes + queue.used;
    queue.used += bytes;
    return room;
}
