#include "catalogue/QelDynFolders.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/QelFoldersBrowser.h"
#include "catalogue/QelFoldersMRU.h"
#include "catalogue/QelFoldersWatch.h"
#include "catalogue/QelRef.h"
#include "catalogue/QelRefreshObserver.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderCatalogueHook.h"
#include "foundation/FDictionnaryNoCase.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "foundation/QelProcessSingleton.h"
#include "foundation/QelResources.h"
#include "outside/btrieve/Btrieve.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelEvent.h"
#include "platform/QelPathOnDisk.h"
#include "platform/QelRegistryDatabase.h"
#include "platform/QelThread.h"

using Lock = std::lock_guard<QelCriticalSection>;

QelCriticalSection QelDynFolders::m_csOneRunning;
unsigned int QelDynFolders::m_nRunningCount = 0;

namespace {

// The background thread's own handle on its catalogue.
class CatalogueHandle final : public QelFoldersArray {
public:
    explicit CatalogueHandle(const QelFoldersArray& catalogue) : QelFoldersArray(catalogue, SharedTag{}) {}
};

}  // namespace

// What the thread uses besides the catalogue; shared with the thread, so that it outlives a
// catalogue destroyed while the thread still runs.
struct QelDynFolders::CRefresh {
    explicit CRefresh(const QelFoldersArray& owner) : catalogue(owner) {}

    // The suspended flag; with acknowledge, a set flag is acknowledged to Suspend.
    bool IsSuspended(bool acknowledge) {
        const Lock lock(suspendLock);
        if (acknowledge && suspended) {
            suspendAcknowledge.Set();
        }
        return suspended;
    }
    // Tells the observer, if any. A call counts as under way from before the observer is read,
    // so that SetObserver can wait for it: the old observer may be destroyed right after.
    template <class Call>
    void Notify(Call call) {
        observerCalls.fetch_add(1);
        if (QelRefreshObserver* o = observer.load()) {
            call(*o);
        }
        observerCalls.fetch_sub(1);
    }
    void SetObserver(QelRefreshObserver* o) {
        observer.store(o);
        while (observerCalls.load() != 0) {
            std::this_thread::yield();
        }
    }

    CatalogueHandle catalogue;
    QelCancellableThread cancel;  // the object the thread declares
    QelEvent started;
    QelEvent refreshRequest;
    QelEvent suspendAcknowledge;
    QelEvent ended;
    QelCriticalSection suspendLock;
    bool suspended = true;
    std::atomic<QelRefreshObserver*> observer{nullptr};
    std::atomic<int> observerCalls{0};
};

// --- The table of the process's catalogues ---

namespace {

using CatalogueOwner = std::unique_ptr<QelDynFolders>;

// Key (ignoring case) -> catalogue; owns the catalogues.
class DynFoldersAsso : public FDictionnaryNoCase<CatalogueOwner> {
public:
    DynFoldersAsso() = default;
    DynFoldersAsso(const DynFoldersAsso&) = delete;
    DynFoldersAsso& operator=(const DynFoldersAsso&) = delete;
    // The catalogues go one by one in key order, as DeleteDefaults destroys them.
    ~DynFoldersAsso() {
        for (int i = 0; i < GetSize(); ++i) {
            GetValueAt(i).reset();
        }
    }
};

// Tells the running application's catalogue what a folder wrote.
class CatalogueHook final : public QelFolderCatalogueHook {
public:
    void RaisonSocialeChanged(const QelFolder& folder, const Chaine& raisonSociale) override {
        if (const QelRef entry = EntryOf(folder)) {
            entry->SetRaisonSociale(raisonSociale, true);
        }
    }
    void ExerciceNameChanged(const QelFolder& folder, int exercice, const Chaine& name) override {
        if (const QelRef entry = EntryOf(folder)) {
            entry->SetExerciceName(exercice, name);
        }
    }

private:
    // Only a registered catalogue learns of the write: a folder write never registers one.
    static QelRef<QelFoldersArray::Entry> EntryOf(const QelFolder& folder) {
        QelDynFolders* catalogue = QelDynFolders::Find(QelAppVariables::ShortName());
        return QelRef<QelFoldersArray::Entry>::Adopt(catalogue != nullptr ? catalogue->AddEntry(folder)
                                                                          : nullptr);
    }
};

CatalogueHook g_hook;

// Set once the slot below is destroyed, at the end of the process: nothing may reach the table
// after that (an exit handler registered while the process was already ending runs then).
std::atomic<bool> g_slotDestroyed{false};

// This module's hold on the table's slot in the process singleton registry. The last holder
// deletes the table, and with it the catalogues still registered, at the end of the process.
class AssoSlot {
public:
    AssoSlot() : m_slot(MakeLongerLived()) {}
    AssoSlot(const AssoSlot&) = delete;
    AssoSlot& operator=(const AssoSlot&) = delete;
    ~AssoSlot() {
        if (GetCatalogueHook() == &g_hook) {
            SetCatalogueHook(nullptr);
        }
        std::unique_ptr<DynFoldersAsso> table;
        m_slot.Lock();
        if (m_slot.GetRefCount() == 1) {
            table.reset(static_cast<DynFoldersAsso*>(m_slot.GetObject()));
            m_slot.SetObject(nullptr);
        }
        m_slot.Unlock();
        g_slotDestroyed.store(true, std::memory_order_release);
    }

    QelProcessSingleton& Slot() { return m_slot; }
    // The table when one was made, without making one; under the slot's lock.
    DynFoldersAsso* ExistingTable() { return static_cast<DynFoldersAsso*>(m_slot.GetObject()); }
    DynFoldersAsso& Table() {
        return *m_slot.GetOrCreate<DynFoldersAsso>([] { return new DynFoldersAsso; });
    }

private:
    // A process may end without DeleteDefaults, in the middle of a refresh pass. After a whole
    // pass an exit handler stops the threads first (StopThreadsAtExit); during the first one,
    // this object's destructor, run among the other static objects' at exit, does. For that
    // case what a pass and the recent-list save use that lives in a static object is made here
    // first, so that it is destroyed after this object and outlives the threads: the registry
    // store, the string tables and the record engine's table of open files.
    static const char* MakeLongerLived() {
        QelRegistryDatabase::Available();
        QelResources::String(0, QelResources::kFrench);
        QelResources::String(0, QelResources::kGerman);
        unsigned char positionBlock[128] = {};
        BTRCALL(B_CLOSE, positionBlock, nullptr, nullptr, nullptr, 0, 0);  // no file: only the table
        QelPath::ExecutablePath();
        return "DynFoldersAsso";
    }

    QelProcessSingleton m_slot;
};

AssoSlot& Asso() {
    static AssoSlot slot;
    return slot;
}

// Holds the registry's lock, which guards the table.
class TableLock {
public:
    TableLock() : m_slot(Asso().Slot()) { m_slot.Lock(); }
    ~TableLock() { m_slot.Unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    DynFoldersAsso& Table() { return Asso().Table(); }

private:
    QelProcessSingleton& m_slot;
};

// The catalogues registered in `table`, in key order; under the table's lock.
std::vector<QelDynFolders*> CataloguesOf(const DynFoldersAsso& table) {
    std::vector<QelDynFolders*> catalogues;
    for (const auto& [key, catalogue] : table) {
        if (catalogue != nullptr) {
            catalogues.push_back(catalogue.get());
        }
    }
    return catalogues;
}

// Every registered catalogue in key order.
std::vector<QelDynFolders*> Registered() {
    TableLock lock;
    return CataloguesOf(lock.Table());
}

// Takes every registered catalogue out of the table, in key order.
std::vector<CatalogueOwner> TakeRegistered() {
    std::vector<CatalogueOwner> catalogues;
    TableLock lock;
    DynFoldersAsso& table = lock.Table();
    for (int i = 0; i < table.GetSize(); ++i) {
        if (table.GetValueAt(i) != nullptr) {
            catalogues.push_back(std::move(table.GetValueAt(i)));
        }
    }
    table.RemoveAll();
    return catalogues;
}

// Puts catalogue under key and gives back what was there (null when nothing was), to be
// destroyed once the table is unlocked.
CatalogueOwner Store(const Chaine& key, CatalogueOwner catalogue) {
    TableLock lock;
    if (CatalogueOwner* there = lock.Table().FindValue(key)) {
        std::swap(*there, catalogue);
        return catalogue;
    }
    lock.Table().Add(key, std::move(catalogue));
    return nullptr;
}

}  // namespace

// --- Construction and destruction ---

QelDynFolders::QelDynFolders(const CApplications& applications, bool usesExercices,
                             const Chaine& dicoFileName, const Chaine& recentListName)
    : QelFoldersArray(applications, usesExercices, dicoFileName),
      m_refresh(std::make_shared<CRefresh>(*this)) {
    Chaine name = recentListName;
    if (name.IsEmpty() && applications.Size() > 0) {
        name = applications[0].ShortName();
    }
    if (!name.IsEmpty()) {
        m_recent = std::make_unique<QelFoldersMRU>(name);
        m_recent->Load(*this, true);
    }
    m_thread = std::thread([refresh = m_refresh] { ThreadRefresh(refresh); });
    m_refresh->started.Wait();
    // The thread has then seen that it is suspended: a Resume from now on is the request that
    // its first wait takes, so it gives exactly one pass.
    m_refresh->suspendAcknowledge.Wait();
}

QelDynFolders::~QelDynFolders() {
    StopThread();
    if (m_recent) {
        m_recent->Save(*this);
        m_recent.reset();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kAfterSaveMs));
}

void QelDynFolders::StopThread() {
    Cancel();
    if (!m_thread.joinable()) {
        return;  // stopped at the end of the process already
    }
    const bool ended = m_refresh->ended.Wait(IsOneRunning() ? kEndWaitMs : QelEvent::Infinite);
    if (ended) {
        m_thread.join();
    } else {
        // Still running: it holds its own share of the catalogue and of the events, and ends
        // after its current step.
        m_thread.detach();
    }
}

void QelDynFolders::StopThreadsAtExit() {
    // Registered during a pass that ended while the process was already ending, the handler may
    // run after the table is gone: its end stopped the threads then. It never makes a table.
    if (g_slotDestroyed.load(std::memory_order_acquire)) {
        return;
    }
    std::vector<QelDynFolders*> catalogues;
    {
        const TableLock lock;
        if (const DynFoldersAsso* table = Asso().ExistingTable()) {
            catalogues = CataloguesOf(*table);
        }
    }
    for (QelDynFolders* catalogue : catalogues) {
        catalogue->StopThread();
    }
}

// --- The thread ---

void QelDynFolders::ThreadRefresh(const std::shared_ptr<CRefresh>& refresh) {
    CRefresh& r = *refresh;
    QelThread::SetCurrentPriority(QelThread::Priority::Lowest);
    // Changes on disk wake the thread as a request does. A catalogue of no application has
    // nothing to watch. The watch ends with the thread.
    std::optional<QelFoldersWatch> watch;
    if (r.catalogue.Applications().Size() > 0) {
        watch.emplace([&r] { r.refreshRequest.Set(); });
    }
    r.started.Set();
    DeclareCancellableThread(&r.cancel);
    while (!IsCancelledThread()) {
        if (!r.IsSuspended(true)) {
            RefreshPass(r, watch ? &*watch : nullptr);
        }
        if (!IsCancelledThread()) {
            r.Notify([](QelRefreshObserver& o) { o.Waiting(); });
            r.refreshRequest.Wait();
        }
    }
    {
        // A Suspend that was waiting when the thread was cancelled returns too.
        const Lock lock(r.suspendLock);
        r.suspendAcknowledge.Set();
    }
    r.ended.Set();
    ExitCancellableThread();
}

namespace {

// The on-disk form of a directory, without a trailing separator.
std::string WatchedForm(const Chaine& directory) {
    std::string native = NativePath::ToNative(directory);
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

// After a full pass: the roots searched and the entries' folder directories.
void FollowOnDisk(QelFoldersWatch& watch, const QelFoldersBrowser& browser,
                  const QelFoldersArray::CSnapshot& items) {
    std::vector<std::string> roots;
    for (int n = 1; n <= QelFoldersBrowser::kRootCount; ++n) {
        if (!browser.Root(n).IsEmpty()) {
            roots.push_back(WatchedForm(browser.Root(n)));
        }
    }
    std::vector<std::string> directories;
    for (unsigned i = 0; i < items.Size(); ++i) {
        directories.push_back(WatchedForm(QelPath::DirectoryPart(Chaine(items[i]->Folder().GetIniPath()))));
    }
    watch.Watch(roots, directories);
}

}  // namespace

void QelDynFolders::RefreshPass(CRefresh& r, QelFoldersWatch* watch) {
    IncRunning(1);
    r.Notify([](QelRefreshObserver& o) { o.PassStarted(); });
    // Each folder's directory is read once per pass: the discovery's listing of it gives the
    // entry's fiscal years too.
    const QelDirectoryReader::Memo listings;
    QelFoldersBrowser browser;
    browser.Discover(r.catalogue);
    if (!IsCancelledThread() && !r.IsSuspended(false)) {
        const CSnapshot items = r.catalogue.Items(0, Chaine());
        bool whole = true;
        for (unsigned i = 0; i < items.Size(); ++i) {
            if (IsCancelledThread() || r.IsSuspended(false)) {
                whole = false;
                break;
            }
            r.Notify([&](QelRefreshObserver& o) { o.EntryUpdating(*items[i]); });
            items[i]->UpdateFromDisk(false);
        }
        if (whole && watch != nullptr) {
            FollowOnDisk(*watch, browser, items);
        }
        if (whole) {
            // Whatever a pass uses now exists: a handler registered after it runs, at the end of
            // the process, before any of it is destroyed.
            static std::once_flag registered;
            std::call_once(registered, [] { std::atexit(StopThreadsAtExit); });
        }
    }
    r.Notify([](QelRefreshObserver& o) { o.PassEnded(); });
    IncRunning(-1);
}

void QelDynFolders::IncRunning(int delta) {
    const Lock lock(m_csOneRunning);
    m_nRunningCount = static_cast<unsigned>(static_cast<int>(m_nRunningCount) + delta);
}

bool QelDynFolders::IsOneRunning() {
    const Lock lock(m_csOneRunning);
    return m_nRunningCount > 0;
}

// --- Control ---

void QelDynFolders::Refresh() {
    m_refresh->refreshRequest.Set();
}

void QelDynFolders::Suspend() {
    {
        const Lock lock(m_refresh->suspendLock);
        // A cancelled thread acknowledges nothing: waiting for it would never end.
        if (m_refresh->suspended || m_refresh->cancel.IsCancelled()) {
            return;
        }
        m_refresh->suspended = true;
        // Only an acknowledgement of this request counts.
        m_refresh->suspendAcknowledge.Reset();
        m_refresh->refreshRequest.Set();
    }
    m_refresh->suspendAcknowledge.Wait();
}

void QelDynFolders::Resume() {
    const Lock lock(m_refresh->suspendLock);
    if (m_refresh->suspended) {
        m_refresh->suspended = false;
        m_refresh->refreshRequest.Set();
    }
}

void QelDynFolders::Cancel() {
    QelCancellableThread::Cancel();
    {
        const Lock lock(m_refresh->suspendLock);
        m_refresh->cancel.Cancel();
    }
    m_refresh->refreshRequest.Set();
}

bool QelDynFolders::IsSuspendedFlag() const {
    const Lock lock(m_refresh->suspendLock);
    return m_refresh->suspended;
}

void QelDynFolders::SetObserver(QelRefreshObserver* observer) {
    m_refresh->SetObserver(observer);
}

// --- Registration ---

QelDynFolders* QelDynFolders::Find(const Chaine& key) {
    TableLock lock;
    const CatalogueOwner* found = std::as_const(lock.Table()).FindValue(key);
    return found != nullptr ? found->get() : nullptr;
}

QelDynFolders& QelDynFolders::Default(const Chaine& key) {
    if (QelDynFolders* found = Find(key)) {
        return *found;
    }
    // A catalogue of no application: empty, suspended, without recent list. Destroyed, when
    // another thread registered one meanwhile, once the table is unlocked.
    CatalogueOwner placeholder(new QelDynFolders(CApplications(), false, Chaine(), Chaine()));
    TableLock lock;
    DynFoldersAsso& table = lock.Table();
    CatalogueOwner* there = table.FindValue(key);
    if (there != nullptr && *there != nullptr) {
        return **there;  // registered meanwhile by another thread
    }
    QelDynFolders& registered = *placeholder;
    if (there != nullptr) {
        *there = std::move(placeholder);
    } else {
        table.Add(key, std::move(placeholder));
    }
    return registered;
}

void QelDynFolders::SetDefaultParams(const Chaine& shortName, const Chaine& fileExtension,
                                     const Chaine& description, bool usesExercices,
                                     const Chaine& dicoFileName) {
    CApplications applications;
    applications.Add(shortName, fileExtension, description);
    SetDefaultParams(shortName, applications, usesExercices, dicoFileName);
}

void QelDynFolders::SetDefaultParams(const Chaine& key, const CApplications& applications, bool usesExercices,
                                     const Chaine& dicoFileName) {
    // The earlier catalogue saves its recent list before the new one loads it.
    Store(key, nullptr).reset();
    Store(key, CatalogueOwner(new QelDynFolders(applications, usesExercices, dicoFileName, Chaine())))
        .reset();
    SetCatalogueHook(&g_hook);
}

void QelDynFolders::ResumeDefaults() {
    for (QelDynFolders* catalogue : Registered()) {
        catalogue->Resume();
    }
}

void QelDynFolders::DeleteDefaults() {
    for (CatalogueOwner& catalogue : TakeRegistered()) {
        catalogue.reset();
    }
}
