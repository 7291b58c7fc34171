/*
 * Dispatches operation codes to BtrFile objects kept in one table for the whole process. Open
 * stores a file under a new number and writes that number into the caller's position block; the
 * later calls read it back to find the file, and Close removes both. One mutex is held through
 * each call that goes by the table and through creation, so those run one at a time, while
 * BtrReadFirst works on its own and takes no lock. BTRV only adapts argument widths and forwards
 * to BTRCALL.
 */
#include "outside/btrieve/Btrieve.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "foundation/Chaine.h"
#include "outside/btrieve/BtrFile.h"

namespace {

// The position block holds a marker and the number of the open file in the engine's table.
constexpr std::uint32_t kMarker = 0x52544251;  // "QBTR"

struct Engine {
    std::mutex mutex;  // one operation at a time, as a record manager serves its callers
    std::unordered_map<std::uint32_t, std::unique_ptr<BtrFile>> files;
    std::uint32_t nextHandle = 1;
};

// A function-local static is built on the first call, and the language makes that safe when
// several threads arrive at once.
Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// A block without the marker gives 0, which no file is stored under at the start since numbers
// begin at 1; a zeroed block is therefore simply not open. Copying the bytes out puts no alignment
// demand on the caller's block.
std::uint32_t HandleOf(const void* posBlock) {
    std::uint32_t words[2];
    std::memcpy(words, posBlock, sizeof words);
    return words[0] == kMarker ? words[1] : 0;
}

void SetHandle(void* posBlock, std::uint32_t handle) {
    // Handle 0 clears the marker as well, so the block no longer names a file. Only the first
    // eight bytes of the block are written.
    const std::uint32_t words[2] = {handle != 0 ? kMarker : 0, handle};
    std::memcpy(posBlock, words, sizeof words);
}

// The pointer belongs to the table and lasts until its entry is erased, so it is used only while
// the engine's mutex is held.
BtrFile* Find(Engine& engine, const void* posBlock) {
    const auto it = engine.files.find(HandleOf(posBlock));
    return it == engine.files.end() ? nullptr : it->second.get();
}

// The file path of Open and Create: a NUL-terminated text in a path buffer of 260 bytes (a path
// of up to 259 characters). The key length, 255 for every call the library makes, bounds keys,
// not a path: taken as the path's bound it would refuse paths of 255 to 259 characters.
constexpr std::size_t kPathBuffer = 260;

bool PathOf(const void* keyBuffer, Chaine& path) {
    if (keyBuffer == nullptr) {
        return false;
    }
    const char* text = static_cast<const char*>(keyBuffer);
    const void* end = std::memchr(text, 0, kPathBuffer);
    // No terminator within the buffer, or one at its very start, means there is no usable path.
    if (end == nullptr || end == text) {
        return false;
    }
    path = Chaine(text, static_cast<int>(static_cast<const char*>(end) - text));
    return true;
}

// The path of the calls that take it as a text, within the bound of Open's path buffer.
bool PathOfText(const char* text, Chaine& path) {
    const std::size_t length = text != nullptr ? strnlen(text, kPathBuffer) : 0;
    // A length equal to the bound means that no terminator was found in 260 bytes, so 259
    // characters is the longest path accepted.
    if (length == 0 || length == kPathBuffer) {
        return false;
    }
    path = Chaine(text, static_cast<int>(length));
    return true;
}

// Open of `path` into the engine's table; with `first`, the file's first record comes with it.
int OpenFile(Engine& engine, void* posBlock, const Chaine& path, signed char keyNumber,
             BtrFile::FirstRecord* first) {
    auto file = std::make_unique<BtrFile>();
    // The new file is opened before the table or the block changes, so a failed open leaves a file
    // already open on this block untouched.
    if (const int status = file->Open(path, BtrFile::ModeOf(keyNumber), first); status != B_NO_ERROR) {
        return status;
    }
    // Destroys the file this block named before; for a fresh block the number is 0 and nothing is
    // erased.
    engine.files.erase(HandleOf(posBlock));  // a block reused without Close
    const std::uint32_t handle = engine.nextHandle++;
    engine.files.emplace(handle, std::move(file));
    SetHandle(posBlock, handle);
    return B_NO_ERROR;
}

}  // namespace

int BTRCALL(unsigned short operation, void* posBlock, void* dataBuffer, std::uint32_t* dataLength,
            void* keyBuffer, unsigned char /*keyLength*/, signed char keyNumber) {
    if (posBlock == nullptr) {
        return B_FILE_NOT_OPEN;
    }
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    // A missing length counts as an empty buffer.
    const std::uint32_t length = dataLength != nullptr ? *dataLength : 0;

    switch (operation) {
        case B_OPEN: {
            Chaine path;
            return PathOf(keyBuffer, path) ? OpenFile(engine, posBlock, path, keyNumber, nullptr)
                                           : int{B_INVALID_FILENAME};
        }
        case B_CLOSE: {
            // A second Close ends here with status 3, because the first one cleared the block.
            if (Find(engine, posBlock) == nullptr) {
                return B_FILE_NOT_OPEN;
            }
            engine.files.erase(HandleOf(posBlock));
            SetHandle(posBlock, 0);
            return B_NO_ERROR;
        }
        case B_CREATE: {
            Chaine path;
            if (!PathOf(keyBuffer, path)) {
                return B_INVALID_FILENAME;
            }
            // Creating a file neither opens it nor changes the position block; a separate Open has
            // to follow.
            return BtrFile::Create(path, static_cast<const std::uint8_t*>(dataBuffer),
                                   dataBuffer != nullptr ? length : 0, keyNumber == -1);
        }
        case B_STEP_FIRST: {
            BtrFile* file = Find(engine, posBlock);
            if (file == nullptr) {
                return B_FILE_NOT_OPEN;
            }
            // Goes in as the buffer's size and comes back as the number of bytes returned; the
            // caller's length becomes 0 when the step fails.
            std::uint32_t returned = length;
            const int status = file->StepFirst(dataBuffer, returned);
            if (dataLength != nullptr) {
                *dataLength = status == B_NO_ERROR ? returned : 0;
            }
            return status;
        }
        case B_INSERT:
        case B_UPDATE: {
            BtrFile* file = Find(engine, posBlock);
            if (file == nullptr) {
                return B_FILE_NOT_OPEN;
            }
            if (dataBuffer == nullptr) {
                return B_DATA_BUFFER_LENGTH;
            }
            return operation == B_INSERT ? file->Insert(dataBuffer, length)
                                         : file->Update(dataBuffer, length);
        }
        default:
            return B_INVALID_OPERATION;
    }
}

int BtrCreateWithRecord(const char* path, const void* creationBlock, std::uint32_t blockLength,
                        const void* record, std::uint32_t recordLength, signed char keyNumber) {
    if (path == nullptr || path[0] == '\0') {
        return B_INVALID_FILENAME;
    }
    if (record == nullptr) {
        return B_DATA_BUFFER_LENGTH;
    }
    // The table is not used, but the lock keeps the creation from overlapping an operation on an
    // open file.
    std::lock_guard lock(TheEngine().mutex);
    return BtrFile::Create(Chaine(path), static_cast<const std::uint8_t*>(creationBlock),
                           creationBlock != nullptr ? blockLength : 0, keyNumber == -1, record, recordLength);
}

int BtrOpenStepFirst(void* posBlock, const char* path, signed char keyNumber, void* dataBuffer,
                     std::uint32_t* dataLength, int* stepStatus) {
    if (posBlock == nullptr) {
        return B_FILE_NOT_OPEN;
    }
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    // Carries the buffer and its size into the open, and brings the record's length and the step's
    // own status back.
    BtrFile::FirstRecord first{dataBuffer, dataLength != nullptr ? *dataLength : 0};
    Chaine file;
    const int status = PathOfText(path, file) ? OpenFile(engine, posBlock, file, keyNumber, &first)
                                              : int{B_INVALID_FILENAME};
    // When the open fails, neither output is written, so callers must look at the returned status
    // before `stepStatus`. A successful open whose step fails still leaves the file open.
    if (status == B_NO_ERROR) {
        if (dataLength != nullptr) {
            *dataLength = first.status == B_NO_ERROR ? first.length : 0;
        }
        if (stepStatus != nullptr) {
            *stepStatus = first.status;
        }
    }
    return status;
}

int BtrReadFirst(const char* path, void* dataBuffer, std::uint32_t* dataLength) {
    // Nothing of the engine's table is used: the read needs not wait for other operations.
    Chaine file;
    // This return leaves `dataLength` as it was; any later failure sets it to 0.
    if (!PathOfText(path, file)) {
        return B_INVALID_FILENAME;
    }
    BtrFile::FirstRecord first{dataBuffer, dataLength != nullptr ? *dataLength : 0};
    int status = BtrFile::ReadFirst(file, first);
    // The step's status counts only if the file could be read at all, so a failed open is not
    // hidden by it.
    if (status == B_NO_ERROR) {
        status = first.status;
    }
    if (dataLength != nullptr) {
        *dataLength = status == B_NO_ERROR ? first.length : 0;
    }
    return status;
}

short BTRV(unsigned short operation, void* posBlock, void* dataBuffer, std::uint16_t* dataLength,
           void* keyBuffer, short keyNumber) {
    // The engine works on this local copy, so it gets a valid pointer even when the caller passes
    // none. Operations that return no data leave the copy unchanged, and the caller gets its own
    // value back.
    std::uint32_t length = dataLength != nullptr ? *dataLength : 0;
    const int status = BTRCALL(operation, posBlock, dataBuffer, &length, keyBuffer, 255,
                               static_cast<signed char>(keyNumber));
    if (dataLength != nullptr) {
        *dataLength = static_cast<std::uint16_t>(length);
    }
    return static_cast<short>(status & 0xFFFF);
}
