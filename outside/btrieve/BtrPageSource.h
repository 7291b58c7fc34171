#pragma once
// BtrPageSource: where the record engine reads a file's bytes from (an open file, or a buffer
// in memory for tests and fuzzing).

#include <cstddef>
#include <cstdint>

class BtrPageSource {
public:
    virtual ~BtrPageSource() = default;
    // The size in bytes, -1 when it cannot be known.
    virtual std::int64_t Size() = 0;
    // Reads exactly `size` bytes at `offset`; false on a short read or a failure.
    virtual bool ReadAt(void* buffer, std::size_t size, std::int64_t offset) = 0;
    // The `size` bytes at `offset` when the source holds them in memory already, so that a
    // reader looks at them in place; null otherwise (ReadAt then tells).
    virtual const std::uint8_t* Held(std::size_t /*size*/, std::int64_t /*offset*/) { return nullptr; }
};
