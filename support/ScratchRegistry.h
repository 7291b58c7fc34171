#pragma once
// Points the registry (and so every stored setting) of the test program at a fresh database in
// a temporary directory, so tests never read or write the user's own. Create one before the
// first registry access, e.g. as a static object of a test file.

#include "support/TempDir.h"

class ScratchRegistry {
public:
    ScratchRegistry();
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

private:
    TempDir m_dir;
};
