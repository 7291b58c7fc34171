#pragma once
// The record engine's single call entry, as the Btrieve interface has it, and the library's
// wrapper of it.
//
// The engine handles files of fixed-length records without index, laid out in the Btrieve 6.x
// page format (two File Control Records, Page Allocation Table pairs, data pages), so that files
// written by the real engine read too. Changes are written by shadow paging: a changed page goes
// to a free physical page, then the allocation table, then the control record with a higher usage
// count, each flushed, so that a crash or a full disk at any point leaves the old or the new state.
//
// Operations: Open, Close, Insert, Update, Create, Step First. An open file holds a shared lock
// (flock) until Close, so that an exclusive open elsewhere sees it in use; Open's key number is
// the open mode: -2 read-only, -4 exclusive (no other open meanwhile; others get 85), any other
// value normal. Every other operation code returns status 1 (invalid operation). A read of the
// first record alone (BtrReadFirst) is no open: it holds the file only while it reads.

#include <cstdint>

// Operation codes.
enum BtrOperation : unsigned short {
    B_OPEN = 0,
    B_CLOSE = 1,
    B_INSERT = 2,
    B_UPDATE = 3,
    B_CREATE = 14,
    B_STEP_FIRST = 33,
};

// Status codes the engine returns.
enum BtrStatus : short {
    B_NO_ERROR = 0,
    B_INVALID_OPERATION = 1,
    B_IO_ERROR = 2,
    B_FILE_NOT_OPEN = 3,
    B_INVALID_POSITIONING = 8,
    B_END_OF_FILE = 9,
    B_INVALID_FILENAME = 11,
    B_FILE_NOT_FOUND = 12,
    B_DISK_FULL = 18,
    B_DATA_BUFFER_LENGTH = 22,
    B_PAGE_SIZE_ERROR = 24,
    B_CREATE_IO_ERROR = 25,
    B_NUMBER_OF_KEYS = 26,
    B_INVALID_RECORD_LENGTH = 28,
    B_NOT_A_BTRIEVE_FILE = 30,  // also a format the engine does not read
    B_OPERATION_NOT_ALLOWED = 41,
    B_ACCESS_DENIED = 46,  // a write to a file the engine only reads
    B_FILE_EXISTS = 59,
    B_FILE_IN_USE = 85,
    B_FILE_TABLE_FULL = 86,
    B_PERMISSION_ERROR = 94,
};

// The engine: operation, position block (128 bytes, zeroed before Open and Create), data buffer,
// data length (in: buffer size, out: bytes returned), key buffer (Open and Create: the file path,
// NUL-terminated within 260 bytes, Windows-1252), key length (of keys; a path is not bound by it),
// key number. Returns the status.
int BTRCALL(unsigned short operation, void* posBlock, void* dataBuffer, std::uint32_t* dataLength,
            void* keyBuffer, unsigned char keyLength, signed char keyNumber);

// Create followed by a first Insert, in one step: the new file takes its name only with its
// record in it, so that no crash leaves it without one. `path` is NUL-terminated (Windows-1252),
// `keyNumber` as for Create. Statuses of Create, and 22 for a record of another length.
int BtrCreateWithRecord(const char* path, const void* creationBlock, std::uint32_t blockLength,
                        const void* record, std::uint32_t recordLength, signed char keyNumber);

// Open followed by Step First, in one step: the open's reading of the file gives the first
// record, which a separate Step First would read again. `path` and `keyNumber` as for Open,
// `dataBuffer` and `dataLength` as for Step First. Returns the status of Open; once it is 0 the
// file is open (Close it as after Open) and `stepStatus` holds that of Step First.
int BtrOpenStepFirst(void* posBlock, const char* path, signed char keyNumber, void* dataBuffer,
                     std::uint32_t* dataLength, int* stepStatus);

// Open read-only, Step First and Close in one step, for a caller that only reads the record:
// the file is held for no longer than the read. The read waits for a change being written, so
// that the record is the one before or after it, but an exclusive open elsewhere neither refuses
// it nor is refused by it; a file held exclusively that does not read (the empty placeholder of
// a copy run) gives 85. `path` as for BtrOpenStepFirst, `dataBuffer` and `dataLength` as for
// Step First. Returns the status of Open, or once the file reads that of Step First.
int BtrReadFirst(const char* path, void* dataBuffer, std::uint32_t* dataLength);

// The library's call: a 32-bit copy of the 16-bit data length (0 when null), key length 255; the
// returned length is written back when the pointer is not null. Returns the low 16 bits of the
// engine's status.
short BTRV(unsigned short operation, void* posBlock, void* dataBuffer, std::uint16_t* dataLength,
           void* keyBuffer, short keyNumber);
