// The catalogue as the applications see it after one refresh pass: the recent folders and the
// folders found on disk.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "apps/cli/CliArgs.h"
#include "apps/cli/CliCommands.h"
#include "apps/cli/CliJson.h"
#include "apps/cli/CliOutput.h"
#include "apps/cli/CliReport.h"
#include "apps/cli/CliStrings.h"
#include "catalogue/QelDynFolders.h"
#include "catalogue/QelFoldersBrowser.h"
#include "catalogue/QelRefreshObserver.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/QelStandardPaths.h"
#include "platform/CodePageRefusal.h"
#include "platform/LastError.h"
#include "platform/QelPathOnDisk.h"

using namespace CliOutput;

namespace CliCommands {

namespace {

// Tells when the catalogue's thread has finished a pass.
class PassWatcher : public QelRefreshObserver {
public:
    // Runs on the catalogue's thread while List waits on its own, hence the lock. The flag is what
    // carries the news: a pass that ends before Wait is entered is still seen, where a bare
    // notification would be lost.
    void PassEnded() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_cv.notify_all();
    }
    // Returns true as soon as m_ended is set, at once if it already is, and false when the timeout
    // runs out first. The predicate also absorbs spurious wake-ups. Nothing resets m_ended, so one
    // watcher serves one pass.
    bool Wait(std::chrono::seconds timeout) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [this] { return m_ended; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_ended = false;
};

struct FilterOption {
    const char* flag;
    unsigned long filter;
};
// The flags here are repeated in the list given to CliArgs in List; a new filter needs an entry in
// both.
constexpr FilterOption kFilters[] = {
    {"valid", QelFoldersArray::FilterValidPath},        {"demo", QelFoldersArray::FilterDemo},
    {"no-demo", QelFoldersArray::FilterNotDemo},        {"recent", QelFoldersArray::FilterInMRU},
    {"not-recent", QelFoldersArray::FilterNotInMRU},    {"password", QelFoldersArray::FilterPassword},
    {"no-password", QelFoldersArray::FilterNoPassword},
};

// Each mark brings its own leading space, so an entry without any passes an empty string and the
// marks of an invalid, protected folder follow one another separated by single spaces.
void PrintEntry(const QelFoldersArray::Entry& entry) {
    Chaine marks;
    if (!entry.IsValidPath()) {
        marks += " " + Chaine::Load(CliStrings::kListInvalid);
    }
    if (entry.IsDemo()) {
        marks += " " + Chaine::Load(CliStrings::kListDemo);
    }
    if (entry.HasPassword()) {
        marks += " " + Chaine::Load(CliStrings::kListPassword);
    }
    PrintResource(CliStrings::kListEntry, entry.RaisonSociale(),
                  static_cast<int>(entry.Exercices().GetSize()), marks, Shown(entry.Folder().GetIniPath()));
}

// Prints the entries whose IsInMRU equals `recent`. List calls it twice on the same snapshot, once
// for each value, so the two sections share out the entries between them.
void PrintSection(unsigned title, const QelFoldersArray::CSnapshot& items, bool recent) {
    PrintResource(title);
    int shown = 0;
    for (unsigned i = 0; i < items.Size(); ++i) {
        if (items[i]->IsInMRU() == recent) {
            PrintEntry(*items[i]);
            ++shown;
        }
    }
    // Also the usual end of a section that the filters leave empty, such as the second one under
    // --recent.
    if (shown == 0) {
        PrintResource(CliStrings::kListNone);
    }
}

// The "result" of list --json: {"folders": [...]}, recent ones first.
void ReportEntries(const QelFoldersArray::CSnapshot& items) {
    CliJson json;
    json.BeginObject().Key("folders").BeginArray();
    // Two passes over the snapshot keep its order inside each group: found A, recent B, found C
    // come out as B, A, C. An empty snapshot still gives an empty array.
    for (bool recent : {true, false}) {
        for (unsigned i = 0; i < items.Size(); ++i) {
            const QelFoldersArray::Entry& entry = *items[i];
            if (entry.IsInMRU() != recent) {
                continue;
            }
            json.BeginObject()
                .Member("descriptor", Shown(entry.Folder().GetIniPath()))
                .Member("company", entry.RaisonSociale())
                .Member("exercices", static_cast<int>(entry.Exercices().GetSize()))
                .Member("recent", recent)
                .Member("valid", entry.IsValidPath())
                .Member("demo", entry.IsDemo())
                .Member("password", entry.HasPassword())
                .EndObject();
        }
    }
    CliReport::SetResult(json.EndArray().EndObject());
}

}  // namespace

int List(const CliContext& context, int argc, char** argv, int first) {
    const CliArgs args(argc, argv, first,
                       {"valid", "demo", "no-demo", "recent", "not-recent", "password", "no-password"},
                       {"in"});
    if (const int status = args.Check(0, "list"); status != kOk) {
        return status;
    }
    // Tested before the catalogue is set up, so this return has nothing to tear down.
    if (args.Has("in") && !QelPath::DirectoryExists(FromArg(args.Value("in")))) {
        return FailResource(kFailed, CliStrings::kNoFolder, Shown(FromArg(args.Value("in"))));
    }
    // Stays 0 when no filter option is given; otherwise the bits add up, --valid --recent giving
    // FilterValidPath | FilterInMRU.
    unsigned long filters = 0;
    for (const FilterOption& option : kFilters) {
        if (args.Has(option.flag)) {
            filters |= option.filter;
        }
    }
    // Must come before Default(), which hands out the catalogue these parameters are for.
    QelDynFolders::SetDefaultParams(context.shortName, context.extension, context.appName, true,
                                    context.shortName + ".dic");
    QelDynFolders& catalogue = QelDynFolders::Default(context.shortName);
    if (args.Has("in")) {
        QelFoldersBrowser().Scan(catalogue, FromArg(args.Value("in")), false);
    }
    // The folders directory the refresh searches: one the code page cannot name is not searched.
    if (SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionNone).IsEmpty() &&
        QelGetLastError() == ERROR_INVALID_NAME) {
        // A warning only: the status is untouched and the listing goes on.
        WarnUtf8(CodePageRefusal::Message(CodePageRefusal::LastNoted()));
    }
    PassWatcher watcher;
    // Set before Resume: a pass that ended with no observer in place would leave Wait to run into
    // its timeout.
    catalogue.SetObserver(&watcher);
    catalogue.Resume();
    const bool ended = watcher.Wait(std::chrono::seconds(120));
    // The thread is suspended before the observer is taken away and the items are read. The
    // observer must be cleared because the watcher is a local of this function.
    catalogue.Suspend();
    catalogue.SetObserver(nullptr);
    int status = kOk;
    // After a timeout nothing is listed, not even in part, and no JSON result is set.
    if (!ended) {
        status = FailResource(kFailed, CliStrings::kListTimeout);
    } else {
        // One sorted snapshot feeds the JSON and both sections, so they agree. Its scope ends
        // before DeleteDefaults below.
        const QelFoldersArray::CSortedSnapshot items(catalogue.Items(filters, context.shortName));
        ReportEntries(items);
        PrintSection(CliStrings::kListRecent, items, true);
        PrintSection(CliStrings::kListFound, items, false);
    }
    // Reached after a timeout as well as after a listing; `catalogue` must not be used past this
    // point.
    QelDynFolders::DeleteDefaults();
    return status;
}

}  // namespace CliCommands
