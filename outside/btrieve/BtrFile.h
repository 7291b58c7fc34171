#pragma once
// BtrFile: one record file opened by the engine, from Open to Close.
//
// The open holds a shared lock on the file (through the operating-system layer's share modes),
// so that an exclusive open elsewhere sees the file in use, and an open fails with status 85
// while someone holds the file exclusively. Each operation takes a byte-range lock of its own
// (shared to read, exclusive to write) and reads the file's current state again, so that
// several opens, in this process or others, see each other's changes. ReadFirst, for a reader
// that needs nothing more, takes the byte-range lock alone: every change to a record file is
// either written under that lock (the engine's changes, a copy run filling the placeholder it
// holds) or put in place whole by a rename (Create, copies, restores), so that the read sees a
// whole state without keeping anyone out.
//
// Changes are written by shadow paging: the new copy of the data page goes to a free physical
// page, then the allocation table to its other copy, then the control record to its other copy
// with a higher usage count, each flushed before the next. Until the control record is written
// the file reads as before; afterwards it reads as after.
//
// The engine writes only files it fully understands: 6.x format, fixed-length records, no
// index, every logical page within the first allocation table pair. Other readable files (5.x,
// indexed) are read-only: writes give status 46.

#include <cstdint>
#include <optional>

#include "foundation/Chaine.h"
#include "outside/btrieve/BtrReader.h"
#include "outside/btrieve/Btrieve.h"
#include "platform/QelFile.h"

class BtrFile {
public:
    BtrFile() = default;
    BtrFile(const BtrFile&) = delete;
    BtrFile& operator=(const BtrFile&) = delete;

    // Writes a new file from a 16-byte creation block (record length, page size, no index,
    // version 0x60). An existing file is replaced unless `failIfExists` (status 59); a file open
    // elsewhere is not replaced (85). The new file is written aside and renamed into place; with
    // `record` it holds that first record (of `recordSize` bytes, else status 22) from the start.
    static int Create(const Chaine& path, const std::uint8_t* block, std::uint32_t blockLength,
                      bool failIfExists, const void* record = nullptr, std::uint32_t recordSize = 0);

    // The open modes of Btrieve's Open (its key number): normal (0 and the other values),
    // read-only (-2: every write gives 46), exclusive (-4: no other open of the file, here or in
    // another process, until Close; while one exists the open gives 85, and while it is open every
    // other open does).
    enum class Mode { Normal, ReadOnly, Exclusive };
    static Mode ModeOf(int keyNumber) {
        return keyNumber == -2 ? Mode::ReadOnly : keyNumber == -4 ? Mode::Exclusive : Mode::Normal;
    }

    // A Step First that Open runs under its own lock and reading of the file, so that the first
    // record costs no second reading: `buffer` and `length` as for StepFirst; `status` is its
    // status once the open worked.
    struct FirstRecord {
        void* buffer;
        std::uint32_t length;
        int status = B_FILE_NOT_OPEN;
    };

    int Open(const Chaine& path, Mode mode = Mode::Normal, FirstRecord* first = nullptr);
    void Close();

    // Open, Step First and Close in one, for a caller that only wants the record: the file is
    // opened for reading and held for no longer than the read. It waits for a change being
    // written, so that the record is the one before or after it, but takes no share-mode lock:
    // an exclusive open elsewhere does not refuse it and is not refused by it. A file that does
    // not read while someone holds it exclusively gives 85, as a copy's empty placeholder would.
    // `first` as for Open; returns the status of the open, or once it is 0 that of Step First.
    static int ReadFirst(const Chaine& path, FirstRecord& first);

    // The first record: `length` in is the buffer's size, out the record's length.
    int StepFirst(void* buffer, std::uint32_t& length);
    int Insert(const void* record, std::uint32_t length);
    // Replaces the current record (the first one when no record was reached yet).
    int Update(const void* record, std::uint32_t length);

private:
    class Source;
    class RangeLock;

    // The first record of the state read from `source` into `buffer`; `position` gets its place.
    static int StepFirstIn(Source& source, const BtrReader& state, void* buffer, std::uint32_t& length,
                           std::optional<BtrReader::Position>& position);
    // Status 3 for a closed file, 2 after a simulated crash, else 0.
    int Usable() const;
    // The current state, when the engine may write it with records of `length` bytes.
    int LoadWritable(Source& source, BtrReader& state, std::uint32_t length) const;
    // Writes one page and flushes it, through the fault seam.
    int WritePage(std::uint32_t physical, const std::uint8_t* bytes, std::uint32_t pageSize);
    // The shadow-paging commit of a changed data page.
    int Commit(const BtrReader& state, std::uint32_t logical, std::vector<std::uint8_t>& dataPage,
               std::vector<std::uint8_t>& fcr);

    QelFile m_file;
    bool m_readOnly = false;
    bool m_crashed = false;  // a simulated crash: the file is no longer written
    std::optional<BtrReader::Position> m_position;
};
