// A host application that ends without DeleteDefaults while its catalogue's thread is in a
// refresh pass: the process's own exit must stop the thread before anything it uses goes.
//
//     catalogue_exit_helper <microseconds> [later]
//
// The registry, the special directories and the folders come from the environment the test
// prepared. The catalogue is resumed, the thread kept busy with refresh requests, and main
// returns the given time after a pass has begun (with "later", a pass after the first one),
// with the folder records being read.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelRefreshObserver.h"
#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"

namespace {

class PassCounter : public QelRefreshObserver {
public:
    void PassEnded() override { ++ended; }
    std::atomic<int> ended{0};
};

}  // namespace

int main(int argc, char** argv) {
    const long delay = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    const bool later = argc > 2 && std::string(argv[2]) == "later";
    QelAppVariables::Set("App.ShortName", "Alpha");
    QelDynFolders::SetDefaultParams("Alpha", "qel", "Alpha", true, "");
    QelDynFolders& catalogue = QelDynFolders::Default("Alpha");
    if (const char* recent = std::getenv("QEL_TEST_RECENT")) {
        catalogue.SetMRU(QelFolder(recent), -1);
    }
    // Never destroyed (and held by a static, so not a leak): the thread may still tell it of a
    // pass while the process ends.
    static PassCounter* const counter = new PassCounter;
    catalogue.SetObserver(counter);
    QelDynFolders::ResumeDefaults();
    const auto start = std::chrono::steady_clock::now();
    // Requests keep the passes coming, one after the other.
    do {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            return 2;  // no pass ever started
        }
        catalogue.Refresh();
        std::this_thread::yield();
    } while (!QelDynFolders::IsOneRunning() || (later && counter->ended == 0));
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    return 0;
}
