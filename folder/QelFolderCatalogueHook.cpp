#include "folder/QelFolderCatalogueHook.h"

#include <atomic>

namespace {
std::atomic<QelFolderCatalogueHook*> g_hook{nullptr};
}

void SetCatalogueHook(QelFolderCatalogueHook* hook) {
    g_hook.store(hook, std::memory_order_release);
}

QelFolderCatalogueHook* GetCatalogueHook() {
    return g_hook.load(std::memory_order_acquire);
}
