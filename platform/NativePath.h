#pragma once
// The boundary between the family's paths and the file system here.
//
// A family path is Windows-1252 bytes with "\" or "/" between components. On disk a path is
// UTF-8 with "/". Windows names ignore case: when a component does not exist with the exact case,
// the directory is searched for a name equal to it ignoring case (the family's folding), so that
// "infos.btr" finds "Infos.btr". New files keep the case they were given.

#include <cerrno>
#include <string>
#include <string_view>

#include "foundation/Chaine.h"
#include "foundation/ThreadScope.h"

namespace NativePath {

// The on-disk form of a family path, with every existing component found ignoring case.
// The components after the first missing one are kept as given. Paths with a drive letter
// ("C:\Data", "C:x") or a network share ("\\server\share") have no mapping here: they give
// an empty string, which every system call reports as missing (error 2 or 3), so that such a
// path never reads or creates anything relative to the current directory.
std::string ToNative(const Chaine& path);
// The on-disk form of a family path as written, without looking anything up (empty where
// ToNative has no mapping). Where a system call on it succeeds, ToNative gives the same path.
std::string AsWritten(const Chaine& path);
// Runs `call(native)` (true on success, errno set on failure) on the path as written and, when
// that fails, on ToNative's form if it differs: the lookup ignoring case costs nothing for paths
// that exist as written. `native` is left as the form the call was last given.
template <class Call>
bool CallOnNative(const Chaine& path, std::string& native, Call call);
// Whether the path has a drive letter or a network share, so that ToNative has no mapping.
bool HasNoMapping(const Chaine& path) noexcept;
// The family form of an on-disk path (UTF-8 to Windows-1252, "/" kept).
Chaine FromNative(std::string_view native);

// The exact family form of names read from the disk ("/" kept between them), which AsWritten
// turns back into the same bytes: a folder's files are carried under their own names even where
// Windows-1252 cannot hold them. What it holds stays as it is; every other character (outside
// the code page, written decomposed, ...) becomes byte 0x01 followed by its UTF-8 bytes, and a
// byte that is no UTF-8 or would read as a separator ("\\", ":") or as an escape (0x01, 0x02)
// becomes 0x02 followed by the byte in two hexadecimal digits. Neither 0x01 nor 0x02 can be
// part of a Windows name, and no escape holds a separator.
Chaine FromNativeName(std::string_view native);
// Whether FromNativeName gives the name as it is (plain ASCII with nothing to escape, as most
// names are), so that its bytes may stand for its family form.
bool IsOwnFamilyName(std::string_view native) noexcept;

// While one lives on a thread, that thread's paths are taken exactly as written: no component
// is looked up ignoring case. An engine that carries a folder's files by the names it read on
// disk holds one, so that "data.dat" never stands for "DATA.dat" once one of them is gone.
class ExactNames {
public:
    static bool Active() noexcept;

private:
    struct Mode {};
    ThreadScope<Mode> m_scope;
};

// The name of an entry of `directory` (native) equal to `name` (UTF-8) ignoring case, or an
// empty string when there is none. An exact match is preferred. The names of the directories
// searched last are remembered while the directories stay unchanged (DirectoryNameCache.h).
std::string FindNoCase(const std::string& directory, std::string_view name);

template <class Call>
bool CallOnNative(const Chaine& path, std::string& native, Call call) {
    native = AsWritten(path);
    if (call(static_cast<const std::string&>(native))) {
        return true;
    }
    const int err = errno;
    if (ExactNames::Active()) {
        return false;
    }
    std::string resolved = ToNative(path);
    if (resolved == native) {
        errno = err;  // the same path again would fail the same way
        return false;
    }
    native = std::move(resolved);
    return call(static_cast<const std::string&>(native));
}

}  // namespace NativePath
