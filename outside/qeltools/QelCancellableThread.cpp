#include "outside/qeltools/QelCancellableThread.h"

namespace {

thread_local ICancellableThread* t_declared = nullptr;

}  // namespace

void DeclareCancellableThread(ICancellableThread* object) {
    t_declared = object;
}

bool IsCancelledThread() {
    return t_declared != nullptr && t_declared->IsCancelled();
}

void ExitCancellableThread() {
    t_declared = nullptr;
}

ICancellableThread* CurrentCancellableThread() {
    return t_declared;
}
