#pragma once
// A test fixture holding one INI file in a temporary directory.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "outside/rizar32/QelIniFile.h"
#include "support/TempDir.h"

class IniFixture : public ::testing::Test {
protected:
    // Writes `content` to the file and opens it.
    QelIniFile& Load(std::string_view content, bool readOnly) {
        m_dir.Write("t.ini", content);
        EXPECT_TRUE(m_ini.Open(m_dir.Family("t.ini"), readOnly, false));
        return m_ini;
    }
    // Closes the file and gives the bytes on disk.
    std::string Saved() {
        EXPECT_TRUE(m_ini.Close());
        return m_dir.Read("t.ini");
    }
    TempDir m_dir;
    QelIniFile m_ini;
};
