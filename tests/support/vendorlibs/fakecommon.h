#pragma once
// Shared by the fake vendor libraries: C exports, one lock over the fake's state, the call log
// the tests compare (calls separated by ';'), the time of each call on the test's clock, and the
// control exports every fake has (fake_reset, fake_log, fake_set_clock, fake_times). Each fake is
// one source file that includes this once and defines fake::resetState.

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fake {

static inline std::mutex& lock()
{
    static std::mutex m;
    return m;
}

static inline std::string& log()
{
    static std::string text;
    return text;
}

// The test's clock (ms), or null: then every time is 0.
using Clock = long long (*)();
static inline Clock& clock()
{
    static Clock c = nullptr;
    return c;
}

static inline long long now()
{
    return clock() ? clock()() : 0;
}

// The time of each call of the log, in order.
static inline std::vector<long long>& times()
{
    static std::vector<long long> t;
    return t;
}

// Appends one call to the log, with its time (the caller holds the lock).
static inline void record(const std::string& call)
{
    if (!log().empty())
        log() += ';';
    log() += call;
    times().push_back(now());
}

// Copies the log into `out` (terminated, cut to `size`); returns the log's full length.
static inline int copyLog(char* out, int size)
{
    std::lock_guard<std::mutex> guard(lock());
    const std::string& text = log();
    if (out && size > 0) {
        const size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return int(text.size());
}

// Puts the fake's own state back as it starts (the caller holds the lock). Defined by each fake.
static void resetState();

} // namespace fake

// ---- control ----------------------------------------------------------------------------------

FAKE_EXPORT void fake_reset()
{
    std::lock_guard<std::mutex> g(fake::lock());
    fake::resetState();
    fake::log().clear();
    fake::times().clear();
    fake::clock() = nullptr;
}

// The clock that times the calls from now on (and drives what a fake does in time), until the
// next reset; null for none.
FAKE_EXPORT void fake_set_clock(long long (*now)())
{
    std::lock_guard<std::mutex> g(fake::lock());
    fake::clock() = now;
}

// Copies the times of the logged calls into `out` (at most `size`); returns their number.
FAKE_EXPORT int fake_times(long long* out, int size)
{
    std::lock_guard<std::mutex> g(fake::lock());
    const std::vector<long long>& t = fake::times();
    for (size_t i = 0; out && i < t.size() && i < size_t(size); ++i)
        out[i] = t[i];
    return int(t.size());
}

FAKE_EXPORT int fake_log(char* out, int size)
{
    return fake::copyLog(out, size);
}
