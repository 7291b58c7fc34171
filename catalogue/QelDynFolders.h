#pragma once
// QelDynFolders: the catalogue that the applications and the library's controls use, kept
// current by a low-priority thread of its own.
//
// The process holds one per key (an application's short name) in the table "DynFoldersAsso" of
// the process singleton registry, shared by every module. An application registers its
// catalogue at start-up, lets the threads run, and destroys them at the end:
//
//     QelDynFolders::SetDefaultParams("Alpha", "qel", "Alpha Comptabilité", true, "Alpha.dic");
//     QelDynFolders::ResumeDefaults();
//     ...  QelDynFolders::Default(QelAppVariables::ShortName()).ChangesFrom(shown) ...
//     QelDynFolders::DeleteDefaults();   // each recent-folders list is saved on the way
//
// A catalogue is filled from the recent-folders list when it is made. Its thread starts at
// once, suspended; after Resume it makes a refresh pass (discovery on disk, then every entry
// read from disk) at every request: Refresh, Resume, the first fill of a folder control, or a
// change on disk in a directory it watches (QelFoldersWatch: the roots searched and the entries'
// folder directories, as far as the cap on watches allows).
// Requests that arrive during a pass give exactly one more pass. Suspend stops a pass after the
// entry being read and makes the thread only acknowledge requests. The user interface never
// waits for the thread: it polls change sets.
//
// Destruction cancels the thread and waits for it (at most 20 s while a pass runs somewhere in
// the process, else as long as it takes), saves the recent-folders list and waits 500 ms. A
// process that ends without DeleteDefaults stops the threads in the same way before anything
// they use is destroyed, then destroys the catalogues. A
// thread still running after the 20 s keeps what it uses alive (the catalogue's entries through
// its own handle, its events and its cancellation object) and ends on its own.
//
// Threads: registration, look-up, control and destruction belong to the user-interface thread.
// Suspend on a cancelled catalogue returns at once (no thread is left to acknowledge it).

#include <memory>
#include <thread>

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"
#include "outside/qeltools/QelCancellableThread.h"
#include "platform/QelCriticalSection.h"

class QelFoldersMRU;
class QelFoldersWatch;
class QelRefreshObserver;

class QelDynFolders : public QelFoldersArray, public QelCancellableThread {
public:
    // How long the destructor waits for the thread while a pass runs in the process.
    static constexpr unsigned kEndWaitMs = 20000;
    // The pause after the recent list has been saved.
    static constexpr unsigned kAfterSaveMs = 500;

    ~QelDynFolders() override;

    // --- The process's catalogues ---
    // The catalogue registered under key (ignoring case). A key never registered gets an empty,
    // suspended catalogue of no application, registered under that key, which holds no recent
    // list and finds nothing on disk; a later SetDefaultParams replaces it.
    static QelDynFolders& Default(const Chaine& key);
    // The catalogue registered under key, or null; never registers anything.
    static QelDynFolders* Find(const Chaine& key);
    // Registers the catalogue of one application under its short name.
    static void SetDefaultParams(const Chaine& shortName, const Chaine& fileExtension,
                                 const Chaine& description, bool usesExercices, const Chaine& dicoFileName);
    // Registers a suspended catalogue of the applications under key; its recent list is named
    // after the first application. A catalogue already registered under the key is destroyed
    // first (its recent list saved), so the new one loads that list.
    static void SetDefaultParams(const Chaine& key, const CApplications& applications, bool usesExercices,
                                 const Chaine& dicoFileName);
    // Resumes, respectively destroys, every registered catalogue in key order.
    static void ResumeDefaults();
    static void DeleteDefaults();
    // Whether a refresh pass of some catalogue of the process is under way.
    static bool IsOneRunning();

    // --- Control of the thread ---
    // Wakes the thread for a pass (one more after the current one, however many requests).
    void Refresh();
    // Stops the passes: returns once the thread has acknowledged (after its current entry), or
    // at once when the catalogue is cancelled.
    void Suspend();
    // Lets the thread make passes again, starting one at once.
    void Resume();
    // Cancels the thread: it ends after its current step.
    void Cancel() override;
    bool IsSuspendedFlag() const;

    // The observer of this catalogue's thread (null: none); it must outlive the catalogue or be
    // cleared first. Setting another waits for a call under way to the old one, so the old one
    // may be destroyed as soon as this returns.
    void SetObserver(QelRefreshObserver* observer);

private:
    struct CRefresh;

    QelDynFolders(const CApplications& applications, bool usesExercices, const Chaine& dicoFileName,
                  const Chaine& recentListName);

    static void IncRunning(int delta);
    // Cancels the thread and waits for it as the destructor does; nothing once it is stopped.
    void StopThread();
    // A process may end without DeleteDefaults: once a whole pass has run, this exit handler
    // stops every registered catalogue's thread before the objects its passes use are destroyed
    // (the catalogues themselves go later, with the table that owns them).
    static void StopThreadsAtExit();
    // The thread's body; it holds the shared state for as long as it runs.
    static void ThreadRefresh(const std::shared_ptr<CRefresh>& refresh);
    // One pass; after a whole one, the watch (null: none) follows the directories it read.
    static void RefreshPass(CRefresh& refresh, QelFoldersWatch* watch);

    std::unique_ptr<QelFoldersMRU> m_recent;  // null for a catalogue of no application
    std::shared_ptr<CRefresh> m_refresh;      // events, suspend lock and flag, the thread's handle
    std::thread m_thread;

    static QelCriticalSection m_csOneRunning;
    static unsigned int m_nRunningCount;
};
