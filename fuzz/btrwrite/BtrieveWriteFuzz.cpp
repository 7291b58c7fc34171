// Any bytes as a record file: when the engine opens it and lets a change through (an update of
// its first record, or the insert of one into a file without record), the change reads back
// after the file is opened again; when it refuses the change, the file reads as before.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "outside/btrieve/BtrMemorySource.h"
#include "outside/btrieve/BtrReader.h"
#include "outside/btrieve/Btrieve.h"

namespace {

// A directory of its own on a memory file system where there is one: the engine flushes each
// page it writes.
const std::string& Directory() {
    static const std::string dir = [] {
        std::string pattern =
            (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/qel-fuzz-XXXXXX");
        return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
    }();
    return dir;
}

struct Key {
    explicit Key(const std::string& path) { std::memcpy(bytes, path.c_str(), path.size() + 1); }
    char bytes[255] = {};
};

struct FirstRecord {
    int status = 0;
    std::vector<std::uint8_t> bytes;
};

// Opens the file, reads its first record and closes it; status -1 when it does not open.
FirstRecord ReadFirst(const std::string& path, std::uint32_t recordLength) {
    unsigned char block[128] = {};
    char owner[9] = {};
    std::uint32_t length = 0;
    Key key(path);
    FirstRecord first;
    if (BTRCALL(B_OPEN, block, owner, &length, key.bytes, 255, 0) != B_NO_ERROR) {
        first.status = -1;
        return first;
    }
    first.bytes.assign(recordLength + 1, 0);
    length = static_cast<std::uint32_t>(first.bytes.size());
    Key zero("");
    first.status = BTRCALL(B_STEP_FIRST, block, first.bytes.data(), &length, zero.bytes, 255, -1);
    first.bytes.resize(first.status == B_NO_ERROR ? length : 0);
    BTRCALL(B_CLOSE, block, nullptr, nullptr, zero.bytes, 255, 0);
    return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BtrMemorySource source(std::span<const std::uint8_t>(data, size));
    BtrReader reader;
    if (reader.Load(source) != B_NO_ERROR || reader.RecordLength() == 0 || reader.RecordLength() > 4096) {
        return 0;
    }
    const std::uint32_t recordLength = reader.RecordLength();
    const std::string path = Directory() + "/Infos.btr";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
            std::abort();
        }
        ::close(fd);
    }
    const FirstRecord before = ReadFirst(path, recordLength);
    if (before.status != B_NO_ERROR && before.status != B_END_OF_FILE) {
        return 0;  // refused at the open or unreadable: nothing to change
    }
    std::vector<std::uint8_t> record(recordLength);
    for (std::uint32_t i = 0; i < recordLength; ++i) {
        record[i] = static_cast<std::uint8_t>(i * 31 + size);
    }
    unsigned char block[128] = {};
    char owner[9] = {};
    std::uint32_t length = 0;
    Key key(path);
    Key zero("");
    if (BTRCALL(B_OPEN, block, owner, &length, key.bytes, 255, 0) != B_NO_ERROR) {
        std::abort();  // it opened a moment ago
    }
    length = recordLength;
    const int status = BTRCALL(before.status == B_NO_ERROR ? B_UPDATE : B_INSERT, block, record.data(),
                               &length, zero.bytes, 255, -1);
    BTRCALL(B_CLOSE, block, nullptr, nullptr, zero.bytes, 255, 0);
    const FirstRecord after = ReadFirst(path, recordLength);
    if (status == B_NO_ERROR) {
        if (after.status != B_NO_ERROR || after.bytes != record) {
            std::abort();  // a change reported as done that does not read back
        }
    } else if (after.status != before.status || after.bytes != before.bytes) {
        std::abort();  // a refused change that changed what the file reads
    }
    return 0;
}
