#include "catalogue/QelUnknown.h"

QelUnknown* QelUnknown::QueryInterface(const QelInterfaceID& /*iid*/, long* result) {
    if (result != nullptr) {
        *result = kNoInterface;
    }
    return nullptr;
}
