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
};

// ---- the draw threads --------------------------------------------------------
//
// A job is a function over bands 0 .. bands - 1. The caller publishes it under
// the mutex with a new generation, wakes the helpers it wants, and takes bands
// itself; a band is taken by raising `ticket`, which holds the generation in its
// top half, so a helper that wakes late can never take a band of a later job.
// The caller returns once every band is finished.

struct Job {
    void (*run)(void *context, int band);
    void *context;
    int bands;
};

struct ThreadPool {
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::thread helpers[MAX_DRAW_THREADS - 1];
    int started = 0;  // helpers made
    int taking = 0;   // helpers that take part in the current job (the first ones)
    bool stopping = false;
    uint32_t generation = 0;
    Job job = {};
    std::atomic<uint64_t> ticket{0};  // generation << 32 | next band
    int done = 0;                     // bands finished in the current job (under the mutex)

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
int draw_threads = 0;  // 0: not yet decided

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

void HelperLoop(int index)
{
    uint32_t seen = 0;
    for (;;) {
        Job job;
        uint32_t generation;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.wake.wait(lock, [&] { return pool.stopping || (pool.generation != seen && index < pool.taking); });
            if (pool.stopping) return;
            seen = generation = pool.generation;
            job = pool.job;
        }
        TakeBands(generation, job);
    }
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

// ---- the queue ---------------------------------------------------------------

struct Queue {
    uint32_t *frame;    // the frame open for bands, or null
    SpanLayout layout;  // its width and origin (the clip columns are each fill's)
    int64_t band_top[(int)MAX_DRAW_THREADS * (int)BANDS_PER_THREAD];  // first row of each band (centred)
    int bands;
    size_t used;  // bytes of queued records
};

Queue queue;
alignas(QUEUE_ALIGN) unsigned char queue_bytes[QUEUE_BYTES];

// Every queued polygon, limited to one band's rows.
void DrawBand(void *, int band)
{
    int64_t first = band == 0 ? INT64_MIN : queue.band_top[band];
    int64_t last = band + 1 == queue.bands ? INT64_MAX : queue.band_top[band + 1] - 1;
    RASTER_CHECK_ROUNDING();
    for (size_t at = 0; at < queue.used;) {
        const QueuedPolygon *q = (const QueuedPolygon *)(queue_bytes + at);
        if (q->bottom_row >= first && q->top_row <= last) q->draw(q, first, last);
        at += q->bytes;
    }
}

}  // namespace

void SetDrawThreads(int threads)
{
    DrawQueuedFaces();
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
        while (pool.started < helpers) {
            int index = pool.started++;
            pool.helpers[index] = std::thread(HelperLoop, index);
        }
        pool.job = {job, context, bands};
        pool.done = 0;
        pool.taking = helpers;
        generation = ++pool.generation;
        pool.ticket.store((uint64_t)generation << 32);
    }
    pool.wake.notify_all();
    TakeBands(generation, pool.job);
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.finished.wait(lock, [&] { return pool.done == bands; });
}

void OpenFrameBands(uint32_t *frame)
{
    CloseFrameBands();
    int threads = DrawThreads();
    if (threads <= 1 || !frame || viewport.height <= 0) return;
    int64_t top = viewport.ymin, rows = (int64_t)viewport.ymax - viewport.ymin + 1;
    int bands = threads * BANDS_PER_THREAD;
    if (rows < bands) bands = rows > 1 ? (int)rows : 1;
    queue.frame = frame;
    queue.layout = CurrentLayout();
    queue.bands = bands;
    for (int band = 0; band < bands; band++) queue.band_top[band] = top + rows * band / bands;
    queue.used = 0;
}

void DrawQueuedFaces()
{
    if (queue.used == 0) return;
    RunBands(DrawBand, nullptr, queue.bands);
    queue.used = 0;
}

void CloseFrameBands()
{
    DrawQueuedFaces();
    queue.frame = nullptr;
}

bool QueueTakes(const uint32_t *target, const SpanLayout &layout)
{
    return queue.frame && target == queue.frame && layout.width == queue.layout.width &&
           layout.centre == queue.layout.centre;
}

void *QueueRoom(size_t bytes)
{
    bytes = QueueRounded(bytes);
    if (bytes > QUEUE_BYTES) return nullptr;
    if (queue.used + bytes > QUEUE_BYTES) DrawQueuedFaces();
    void *room = queue_bytes + queue.used;
    queue.used += bytes;
    return room;
}
