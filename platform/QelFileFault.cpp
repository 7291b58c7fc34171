#include "platform/QelFileFault.h"

#include <atomic>
#include <utility>

namespace QelFileFault {
namespace {

Hook& Installed() {
    static Hook hook;
    return hook;
}

// Whether a hook is installed: the layer's every step asks, nearly always for nothing.
std::atomic<bool> g_installed{false};

}  // namespace

void Set(Hook hook) {
    g_installed.store(false);
    Installed() = std::move(hook);
    g_installed.store(static_cast<bool>(Installed()));
}

unsigned Check(Step step, const Chaine& path) {
    return g_installed.load(std::memory_order_acquire) ? Installed()(step, path) : 0;
}

}  // namespace QelFileFault
