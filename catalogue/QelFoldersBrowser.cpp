#include "catalogue/QelFoldersBrowser.h"

#include "catalogue/QelFolderIdentity.h"
#include "catalogue/QelRef.h"
#include "folder/QelFolder.h"
#include "outside/qeltools/QelCancellableThread.h"
#include "outside/rizar32/FileIterator.h"
#include "outside/rizar32/QelStandardPaths.h"

QelFoldersBrowser::QelFoldersBrowser()
    : m_roots{SpecialQelPath::Get(SpecialQelPath::kDemoFolders, SpecialQelPath::kActionCreate),
              SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionCreate),
              SpecialQelPath::Get(1), SpecialQelPath::Get(4), SpecialQelPath::Get(5)} {}

bool QelFoldersBrowser::Discover(QelFoldersArray& catalogue) {
    if (!Scan(catalogue, m_roots[0], false)) {
        return false;
    }
    for (int i = 1; i < kRootCount; ++i) {
        if (!Scan(catalogue, m_roots[i], !m_roots[i].EqualsNoCase(m_roots[0].View()))) {
            return false;
        }
    }
    return true;
}

bool QelFoldersBrowser::Scan(QelFoldersArray& catalogue, const Chaine& root, bool notFoundIfIsDemo) {
    const QelFoldersArray::CApplications& apps = catalogue.Applications();
    // A catalogue of no application has no descriptor to look for (an iterator without
    // patterns would list every file).
    if (root.IsEmpty() || apps.Size() == 0) {
        return !IsCancelledThread();
    }
    FileIterator files;
    for (unsigned i = 0; i < apps.Size(); ++i) {
        files.AddNameInclude(Chaine("*.") + apps[i].FileExtension());
    }
    files.SetDepth(1);
    // A refresh pass's memo keeps these readings for the fiscal years of the folders found.
    files.RememberListings(true);
    files.SetRoot(root);
    // Every folder found lies below the root: its directories are resolved once for them all.
    const QelFolderIdentity::DirectoryMemo memo;
    for (bool found = files.GetFirst(); found && !IsCancelledThread(); found = files.GetNext()) {
        if (!files.IsLink()) {
            QelFolderIdentity::DirectoryMemo::NoteListed(files.NativePathName(),
                                                         static_cast<std::size_t>(files.Level()) + 1);
        }
        const QelRef entry =
            QelRef<QelFoldersArray::Entry>::Adopt(catalogue.AddEntry(QelFolder(files.PathName())));
        if (notFoundIfIsDemo) {
            entry->SetNotFoundIfIsDemo(true);
        }
    }
    return !IsCancelledThread();
}
