#include "apps/cli/ondemand/OnDemandLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace OnDemandLibrary {

namespace {

[[noreturn]] void Fail() {
    const char* error = ::dlerror();
    std::fflush(stdout);
    std::fprintf(stderr, "qelfolder: error while loading shared libraries: %s\n",
                 error != nullptr ? error : "unknown error");
    ::_exit(127);
}

}  // namespace

void* Address(const char* soname, const char* symbol) {
    // Loading a library already loaded only counts one more reference, and none is ever closed:
    // each function is looked up once.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        Fail();
    }
    void* address = ::dlsym(library, symbol);
    if (address == nullptr) {
        Fail();
    }
    return address;
}

}  // namespace OnDemandLibrary
