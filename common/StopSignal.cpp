#include "common/StopSignal.h"

#include <atomic>
#include <csignal>

namespace stopsignal {
namespace {

// A handler may only touch a lock-free atomic.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnSignal(int) {
    g_requested.store(true, std::memory_order_relaxed);
}

} // namespace

void Install() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

bool Requested() {
    return g_requested.load(std::memory_order_relaxed);
}

} // namespace stopsignal
