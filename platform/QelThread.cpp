#include "platform/QelThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/LastError.h"

namespace {

// On Linux the nice value belongs to each thread: PRIO_PROCESS with a thread id sets that
// thread alone.
id_t CurrentThreadId() {
    return static_cast<id_t>(::syscall(SYS_gettid));
}

}  // namespace

QelThread::~QelThread() {
    Join();
}

bool QelThread::Start(std::function<void()> body, Priority priority) {
    if (m_thread.joinable()) {
        return QelFail(ERROR_INVALID_PARAMETER);
    }
    try {
        m_thread = std::thread([body = std::move(body), priority] {
            SetCurrentPriority(priority);
            body();
        });
    } catch (const std::system_error&) {
        return QelFail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return true;
}

void QelThread::Join() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

bool QelThread::SetCurrentPriority(Priority priority) {
    int nice = 0;
    switch (priority) {
        case Priority::Lowest:
            nice = 19;
            break;
        case Priority::BelowNormal:
            nice = 10;
            break;
        case Priority::Normal:
            // The process's own value; a thread never runs above it.
            errno = 0;
            nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
            if (errno != 0) {
                return false;
            }
            break;
    }
    if (::setpriority(PRIO_PROCESS, CurrentThreadId(), nice) != 0) {
        return QelFailFromErrno(errno);
    }
    return true;
}

int QelThread::CurrentNice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, CurrentThreadId());
}
