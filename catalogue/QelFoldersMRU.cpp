#include "catalogue/QelFoldersMRU.h"

#include "catalogue/QelRef.h"
#include "folder/QelFolder.h"
#include "foundation/FDictionnaryNoCase.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/QelRegKey.h"
#include "platform/QelPathOnDisk.h"

namespace {
const char* const kRoot = "FoldersMRU";
}  // namespace

QelFoldersMRU::QelFoldersMRU(const Chaine& name) : m_name(name) {}

Chaine QelFoldersMRU::KeyName() const {
    return QelPath::Join(kRoot, m_name);
}

bool QelFoldersMRU::Load(QelFoldersArray& catalogue, bool reset) {
    // One state of the list, whatever another process saves meanwhile.
    QelRegBatch batch(false);
    const QelRegKey key(KeyName(), HKEY_QEL_ROOT);
    // Ignoring case and sorted: with the "%05d" names, the rank order.
    FDictionnaryNoCase<bool> names;
    for (const Chaine& name : key.SubKeys()) {
        names.Add(name, true);
    }
    if (reset) {
        catalogue.Reset();
    }
    for (const auto& [name, unused] : names) {
        const QelRegKey sub(name, key);
        const Chaine path = QelPath::ExpandEnvironment(sub["Path"].Get(Chaine(), true));
        if (path.IsEmpty()) {
            continue;
        }
        using Entry = QelFoldersArray::Entry;
        const QelRef entry = QelRef<Entry>::Adopt(catalogue.AddEntry(QelFolder(path)));
        // What is stored stands, and is saved back unchanged, until the disk has been read.
        unsigned long loaded = 0;
        entry->SetRecentExercice(sub["Exercice"].Get(-1), false);
        if (sub["Exercice"].Exists()) {
            loaded |= Entry::ValidRecentExercice;
        }
        entry->SetIsDemo(sub["Demo"].GetBool(false), false);
        if (sub["Demo"].Exists()) {
            loaded |= Entry::ValidIsDemo;
        }
        entry->SetKey(sub["QelKey"].GetQWord(0), false);
        if (sub["QelKey"].Exists()) {
            loaded |= Entry::ValidKey;
        }
        const Chaine raisonSociale = sub["Name"].Get(Chaine(), true);
        if (!raisonSociale.IsEmpty()) {
            entry->SetRaisonSociale(raisonSociale, false);
            loaded |= Entry::ValidRaisonSociale;
        }
        const int recent = entry->RecentExercice();
        if (recent >= 0) {
            const Chaine exerciceName = sub["ExerciceName"].Get(Chaine(), true);
            if (!exerciceName.IsEmpty()) {
                entry->SetExerciceName(recent, exerciceName);
                loaded |= Entry::ValidExerciceNames;
            }
        }
        entry->SetLoaded(loaded);
        entry->SetIsInMRU(true);
    }
    // A list that could not be read is not replaced by what this run knows of it.
    m_unread = !batch.Ok();
    return true;
}

bool QelFoldersMRU::Save(const QelFoldersArray& catalogue) {
    using Entry = QelFoldersArray::Entry;
    if (m_unread) {
        return true;
    }
    // The old list goes and the new one comes in one transaction: a process loading meanwhile
    // sees one or the other, and two saves never mix.
    QelRegBatch batch(true);
    const QelRegKey key(KeyName(), HKEY_QEL_ROOT);
    key.Delete();
    const QelFoldersArray::CSnapshot items = catalogue.Items(QelFoldersArray::FilterInMRU, Chaine());
    int rank = 0;
    for (unsigned i = 0; i < items.Size(); ++i) {
        Entry* entry = items[i];
        // A folder loaded from the list that no pass has checked yet is checked now: an
        // application closed before its first pass must not lose its recent folders.
        if (!entry->IsForApp(m_name) || !entry->CheckPath(true)) {
            continue;
        }
        const QelRegKey sub(Chaine::Format("%05d", rank), key);
        const int recent = entry->RecentExercice();
        sub["Path"].SetExpandSZ(Chaine(entry->Folder().GetIniPath()));
        // A value confirmed from disk, or one loaded from the list that no pass has read yet.
        if (entry->IsValidOrLoaded(Entry::ValidRecentExercice) && recent >= 0) {
            sub["Exercice"].Set(recent);
        }
        if (entry->IsValidOrLoaded(Entry::ValidIsDemo)) {
            sub["Demo"].SetBool(entry->IsDemo());
        }
        if (entry->IsValidOrLoaded(Entry::ValidKey)) {
            sub["QelKey"].SetQWord(entry->Key());
        }
        if (entry->IsValidOrLoaded(Entry::ValidRaisonSociale)) {
            sub["Name"].Set(entry->RaisonSociale());
        }
        if (entry->IsValidOrLoaded(Entry::ValidRecentExercice | Entry::ValidExerciceNames) && recent >= 0) {
            sub["ExerciceName"].Set(entry->ExerciceName(recent));
        }
        ++rank;
    }
    batch.Commit();
    return true;
}
