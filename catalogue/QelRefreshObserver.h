#pragma once
// QelRefreshObserver: what a background-refreshed catalogue's thread tells an observer (for
// diagnostics and tests) as it works. Every call runs on the catalogue's thread, with no lock of
// the catalogue held; an observer may block there, which holds the thread at that point.

#include "catalogue/QelFoldersArray.h"

class QelRefreshObserver {
public:
    virtual ~QelRefreshObserver() = default;

    // A refresh pass begins (before the discovery on disk).
    virtual void PassStarted() {}
    // The entry is about to be read from disk.
    virtual void EntryUpdating(const QelFoldersArray::Entry& /*entry*/) {}
    // The pass is over (finished, suspended or cancelled).
    virtual void PassEnded() {}
    // The thread is about to wait for the next refresh request.
    virtual void Waiting() {}
};
