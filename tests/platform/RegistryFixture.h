#pragma once
// Points the registry at a fresh database file for each test, and puts the environment back
// afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/QelRegistryDatabase.h"
#include "support/TempDir.h"

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = (m_dir.Path() / "registry.sqlite3").string();
        ::setenv("QEL_REGISTRY", m_file.c_str(), 1);
        QelRegistryDatabase::Reset();
    }
    void TearDown() override {
        QelRegistryDatabase::Reset();
        Restore("QEL_REGISTRY", m_savedRegistry);
        Restore("XDG_CONFIG_HOME", m_savedConfig);
    }
    TempDir m_dir;
    std::string m_file;

private:
    static std::optional<std::string> Saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> m_savedRegistry = Saved("QEL_REGISTRY");
    std::optional<std::string> m_savedConfig = Saved("XDG_CONFIG_HOME");
};
