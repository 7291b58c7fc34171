#include "outside/qeltools/RecurseCreateDirectory.h"

#include <filesystem>
#include <system_error>

#include "platform/NativePath.h"

bool RecurseCreateDirectory(const char* path, const void* /*securityAttributes*/) {
    const Chaine family(path);
    if (family.IsEmpty()) {
        return false;
    }
    // The existing part keeps the case it has on disk; the missing part takes the given case.
    const std::filesystem::path native(NativePath::ToNative(family));
    std::error_code error;
    std::filesystem::create_directories(native, error);
    return std::filesystem::is_directory(native, error);
}
