// The Qt tests run inside one QApplication, offscreen unless told otherwise, with the Qt backend
// installed. The test support's main isolates the environment first.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/window/qt/QtBackend.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        m_backend = std::make_unique<QtBackend>();
        WindowBackend::Install(m_backend.get());
    }
    void TearDown() override {
        WindowBackend::Install(nullptr);
        m_backend.reset();
        m_app.reset();
    }

private:
    int m_argc = 1;
    char m_name[8] = "test_qt";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<QtBackend> m_backend;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
