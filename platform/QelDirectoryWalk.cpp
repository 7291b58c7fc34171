#include "platform/QelDirectoryWalk.h"

#include <memory>
#include <vector>

#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelFileFault.h"

namespace {

// One directory being read, and the length of its path in the walk's path buffer.
struct Frame {
    std::unique_ptr<QelDirectoryReader> reader;
    std::size_t length;
};

}  // namespace

bool QelDirectoryWalk::Fail(unsigned code, std::string_view path) {
    m_failedPath.assign(path);
    m_error = code;
    QelSetLastError(code);
    return false;
}

bool QelDirectoryWalk::Run(const std::string& root, const Visitor& visit) {
    m_failedPath.clear();
    m_error = 0;
    std::string path = root.empty() ? std::string(".") : root;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::size_t rootLength = path == "/" ? 0 : path.size();
    path.resize(rootLength);

    // Opens the directory now at the end of `path` (below `parentFd` unless it is the root).
    std::vector<Frame> stack;
    const auto open = [&](int parentFd, std::string_view name) {
        const std::string_view shown = path.empty() ? std::string_view("/") : std::string_view(path);
        if (const unsigned fault =
                QelFileFault::Check(QelFileFault::Step::List, NativePath::FromNativeName(shown));
            fault != 0) {
            return Fail(fault, shown);
        }
        auto reader = parentFd < 0 ? std::make_unique<QelDirectoryReader>(std::string(shown))
                                   : std::make_unique<QelDirectoryReader>(parentFd, std::string(name));
        if (!reader->IsOpen()) {
            return Fail(QelErrorFromErrnoAt(reader->Error(), std::string(shown), QelErrnoContext::Directory),
                        shown);
        }
        stack.push_back({std::move(reader), path.size()});
        return true;
    };
    if (!open(-1, {})) {
        return false;
    }
    while (!stack.empty()) {
        QelDirectoryReader& reader = *stack.back().reader;
        const std::size_t length = stack.back().length;
        QelDirectoryReader::Entry read;
        if (!reader.Next(read)) {
            if (reader.Error() != 0) {
                path.resize(length);
                return Fail(QelErrorFromErrno(reader.Error(), QelErrnoContext::Directory),
                            path.empty() ? std::string_view("/") : std::string_view(path));
            }
            stack.pop_back();
            continue;
        }
        path.resize(length);
        path += '/';
        path += read.name;
        Entry entry;
        entry.path = path;
        entry.relative = std::string_view(path).substr(rootLength + 1);
        entry.name = read.name;
        entry.type = reader.TypeOf(read);
        entry.directoryFd = reader.Fd();
        const Action action = visit(entry);
        if (action == Stop) {
            return true;
        }
        if (action == Continue && entry.type == DT_DIR && !open(reader.Fd(), read.name)) {
            return false;
        }
    }
    return true;
}
