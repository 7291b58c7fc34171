#include "support/ScratchRegistry.h"

#include <cstdlib>

ScratchRegistry::ScratchRegistry() {
    ::setenv("QEL_REGISTRY", (m_dir.Path() / "registry.sqlite3").c_str(), 1);
}

ScratchRegistry::~ScratchRegistry() {
    ::unsetenv("QEL_REGISTRY");
}
