#pragma once
// What a thread that can be asked to stop declares: the object through which it is cancelled.

class ICancellableThread {
public:
    virtual ~ICancellableThread() = default;
    virtual void Cancel() = 0;
    virtual bool IsCancelled() const = 0;
};
