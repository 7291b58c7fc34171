#include "operations/QelCopyFolderFault.h"

#include <utility>

namespace QelCopyFolderFault {
namespace {

Hook& Installed() {
    static Hook hook;
    return hook;
}

}  // namespace

void Set(Hook hook) {
    Installed() = std::move(hook);
}

unsigned Check(const Chaine& from, const Chaine& to) {
    const Hook& hook = Installed();
    return hook ? hook(from, to) : 0;
}

}  // namespace QelCopyFolderFault
