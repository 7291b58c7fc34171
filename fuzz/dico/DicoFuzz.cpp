// Feeds arbitrary bytes to the dictionary reader in both modes: it must refuse or accept them
// without a crash, and what it accepts must hold what the format allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "outside/qeldico/DDicoHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int mode : {DDicoHandler::kLoadTables, DDicoHandler::kLoadVersion}) {
        DDicoHandler handler;
        if (handler.Parse(bytes, mode) != nullptr) {
            if (handler.GetVersion() == 0) {
                std::abort();
            }
            for (const DDicoTable& table : handler.Tables()) {
                if (table.name.IsEmpty() ||
                    table.name.GetLength() > static_cast<int>(DDicoFormat::kMaxName)) {
                    std::abort();
                }
            }
            (void)DDicoHandler::GetVersionDesc(handler.GetVersion());
        }
    }
    return 0;
}
