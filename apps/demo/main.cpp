// qelfolder-demo: a small host application of the family, showing the library in real windows.
#include <QApplication>

#include "apps/demo/DemoApp.h"
#include "apps/demo/DemoMainDlg.h"
#include "catalogue/QelDynFolders.h"
#include "platform/window/qt/QtBackend.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("qelfolder-demo");
    QtBackend backend;
    WindowBackend::Install(&backend);

    const Chaine welcome = DemoApp::Start();
    QelDynFolders::ResumeDefaults();
    {
        DemoMainDlg window(welcome);
        window.DoModal();
    }
    DemoApp::Unregister();
    WindowBackend::Install(nullptr);
    return 0;
}
