#pragma once
// A shared library the tool loads the first time one of its functions is called, rather than at
// start-up. Most commands never archive a folder (libzip and the cryptography under it), use the
// desktop's trash (GIO and the half-dozen libraries under it) or make a key (libsodium): loading
// them all before main() was most of the tool's start-up.
//
// The tool defines the library's functions itself (the files beside this one), with the
// signatures of the library's own headers, each forwarding to the real function:
//
//     extern "C" int zip_close(zip_t* archive) {
//         QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_close, archive);
//     }
//
// The modules' calls then resolve to these definitions when the tool is linked, and the linker
// (--as-needed) records no dependency on the library; a check after the link makes sure of it.
// A library that cannot be loaded ends the process as the dynamic loader would have at start-up
// (its message on standard error, exit status 127): it is part of the tool's installation.

namespace OnDemandLibrary {

// The address of `symbol` in the library `soname` (or in a library it depends on), loading it
// on the first call. Thread-safe; never returns on failure.
void* Address(const char* soname, const char* symbol);

}  // namespace OnDemandLibrary

// The body of a forwarding definition: calls the real `function` of `soname`, looked up once.
#define QEL_ON_DEMAND(soname, function, ...)                                                \
    static const auto real =                                                                \
        reinterpret_cast<decltype(&function)>(OnDemandLibrary::Address(soname, #function)); \
    return real(__VA_ARGS__)
