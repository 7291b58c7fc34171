/*
 * Serves reads and in-place looks from a span of bytes it does not own, so those bytes must
 * outlive it and the pointers that Held gives out.
 */
#pragma once
// BtrMemorySource: a record file held in memory, read by the engine's reader.

#include <cstring>
#include <span>

#include "outside/btrieve/BtrPageSource.h"

class BtrMemorySource : public BtrPageSource {
public:
    explicit BtrMemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::int64_t Size() override { return static_cast<std::int64_t>(m_bytes.size()); }
    bool ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        if (!Holds(size, offset)) {
            return false;
        }
        if (size > 0) {
            std::memcpy(buffer, m_bytes.data() + offset, size);
        }
        return true;
    }
    const std::uint8_t* Held(std::size_t size, std::int64_t offset) override {
        return size > 0 && Holds(size, offset) ? m_bytes.data() + offset : nullptr;
    }

private:
    // The size is compared with what remains after `offset`, because a sum of the two could wrap:
    // of 10 bytes, offset 10 holds size 0 but not size 1.
    bool Holds(std::size_t size, std::int64_t offset) const {
        return offset >= 0 && static_cast<std::uint64_t>(offset) <= m_bytes.size() &&
               size <= m_bytes.size() - static_cast<std::size_t>(offset);
    }

    std::span<const std::uint8_t> m_bytes;
};
