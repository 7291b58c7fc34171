#include "outside/btrieve/BtrFaults.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<BtrFault(int)> g_hook;
int g_writes = 0;
}  // namespace

void SetBtrFaultHook(std::function<BtrFault(int write)> hook) {
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
    g_writes = 0;
}

BtrFault NextBtrFault() {
    std::lock_guard lock(g_mutex);
    return g_hook ? g_hook(g_writes++) : BtrFault::None;
}
