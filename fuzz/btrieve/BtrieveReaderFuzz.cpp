// Any bytes as a record file: the reader gives a status, never reads out of bounds, and what it
// reports stays within the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "outside/btrieve/BtrMemorySource.h"
#include "outside/btrieve/BtrReader.h"
#include "outside/btrieve/Btrieve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BtrMemorySource source(std::span<const std::uint8_t>(data, size));
    BtrReader reader;
    if (reader.Load(source) != B_NO_ERROR) {
        return 0;
    }
    if (!BtrLayout::IsValidPageSize(reader.PageSize()) ||
        reader.PageCount() * std::uint64_t{reader.PageSize()} > size) {
        std::abort();
    }
    std::span<const std::uint8_t> record;
    std::vector<std::uint8_t> scratch;
    BtrReader::Position position;
    if (reader.StepFirst(source, record, scratch, position) == B_NO_ERROR &&
        (record.size() != reader.RecordLength() || record.data() < data ||
         record.data() + record.size() > data + size)) {
        std::abort();
    }
    if (reader.IsVersion6()) {
        std::vector<std::uint8_t> page;
        for (std::uint32_t logical = 1; logical <= reader.EntryCount(); ++logical) {
            if (reader.ReadDataPage(source, logical, page) == B_NO_ERROR &&
                page.size() != reader.PageSize()) {
                std::abort();
            }
        }
    }
    return 0;
}
