#pragma once
// QelUnknown: the family's reference-counting interface. Objects handed out by pointer and
// shared between holders count their references through it; whether the last Release frees the
// object is the implementation's choice (catalogue entries, for one, stay owned by their
// catalogue).

#include "catalogue/QelInterfaceID.h"

class QelUnknown {
public:
    // The result code of a QueryInterface that knows no such interface.
    static constexpr long kNoInterface = static_cast<long>(0x80004002u);

    virtual ~QelUnknown() = default;

    // The object seen through interface `iid`, with one reference taken, or null. This base form
    // knows no interface: it returns null and stores kNoInterface in *result when result is given.
    virtual QelUnknown* QueryInterface(const QelInterfaceID& iid, long* result);
    // The count after the change.
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
};
