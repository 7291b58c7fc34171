#pragma once
// Points the registry at a fresh database file for each test.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/QelRegistryDatabase.h"
#include "tests/support/TempDir.h"

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = (m_dir.Path() / "registry.sqlite3").string();
        ::setenv("QEL_REGISTRY", m_file.c_str(), 1);
        QelRegistryDatabase::Reset();
    }
    void TearDown() override {
        QelRegistryDatabase::Reset();
        ::unsetenv("QEL_REGISTRY");
    }
    TempDir m_dir;
    std::string m_file;
};
