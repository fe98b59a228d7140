// Clocks: the monotonic millisecond clock all animation time comes from, and the
// local wall-clock time the clock overlay shows (fixed in play runs).
#include <SDL.h>
#include <sys/resource.h>

#include <ctime>

#include "platform/platform.h"

static int fixed_hour = -1, fixed_minute = 0;

uint64_t PlatformMilliseconds() { return SDL_GetTicks64(); }

uint64_t PlatformProcessMicroseconds()
{
    struct timespec now;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
    return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u;
}

void PlatformSleep(int milliseconds)
{
    if (milliseconds > 0) SDL_Delay((uint32_t)milliseconds);
}

void GetLocalClock(int *hour, int *minute)
{
    if (fixed_hour >= 0) {
        *hour = fixed_hour;
        *minute = fixed_minute;
        return;
    }
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) {
        *hour = 0;
        *minute = 0;
        return;
    }
    *hour = local.tm_hour;
    *minute = local.tm_min;
}

long PlatformPeakMemoryKB()
{
    struct rusage usage;
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;  // KB on Linux
}

int MillisecondsToNextMinute()
{
    // Waits end a few milliseconds early or late; past the turn by this much, the
    // clock read after the wait shows the new minute.
    const int margin = 10;
    struct timespec now;
    struct tm local;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local)) return 1000;
    int into_minute = (local.tm_sec < 60 ? local.tm_sec : 59) * 1000 + (int)(now.tv_nsec / 1000000);
    return 60000 - into_minute + margin;
}

void SetFixedClock(int hour, int minute)
{
    fixed_hour = hour;
    fixed_minute = minute;
}
