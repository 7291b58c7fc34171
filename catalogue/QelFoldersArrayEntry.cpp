#include "catalogue/QelFoldersArrayEntry.h"

#include <algorithm>
#include <mutex>

#include "catalogue/QelFolderIdentity.h"
#include "catalogue/QelFoldersArrayCatalogue.h"
#include "folder/sInfos.h"
#include "foundation/CaseFolding.h"
#include "foundation/QelPath.h"
#include "outside/qeldico/DDicoHandler.h"
#include "outside/qeltools/QelCancellableThread.h"
#include "outside/rizar32/CCryptPassword.h"
#include "outside/rizar32/QelStandardPaths.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelPathOnDisk.h"

using Lock = std::lock_guard<QelCriticalSection>;

namespace {
constexpr unsigned kExerciceDefaultName = 28040;  // "Exercice %d"
}  // namespace

QelFoldersArray::Entry::Entry(QelFoldersArray* owner, const QelFolder& folder)
    : Entry(owner, folder, QelFolderIdentity::Resolve(Chaine(folder.GetIniPath()))) {}

QelFoldersArray::Entry::Entry(QelFoldersArray* owner, const QelFolder& folder,
                              QelFolderIdentity::Resolution identity)
    : m_owner(owner->m_catalogue.get()),
      m_folder(folder.GetIniPath()),
      m_identity(std::move(identity)),
      m_raisonSociale(QelPath::FileTitle(Chaine(folder.GetIniPath()))),
      m_change(m_owner->NextChange()) {}

QelFoldersArray::Entry::~Entry() = default;

std::string QelFoldersArray::Entry::Identity() const {
    const Lock lock(m_owner->lock);
    return m_identity.identity;
}

bool QelFoldersArray::Entry::Cancelled() {
    return IsCancelledThread();
}

void QelFoldersArray::Entry::SetChange() {
    m_owner->StampChange(m_change);
}

// --- References ---

QelUnknown* QelFoldersArray::Entry::QueryInterface(const QelInterfaceID& /*iid*/, long* /*result*/) {
    AddRef();
    return this;
}

unsigned long QelFoldersArray::Entry::AddRef() {
    return m_owner->AddRef();
}

unsigned long QelFoldersArray::Entry::Release() {
    return m_owner->ReleaseRef();
}

// --- Readers ---

const QelFolder& QelFoldersArray::Entry::Folder() const {
    return m_folder;  // never changes: no lock needed
}

std::uint64_t QelFoldersArray::Entry::Key() const {
    const Lock lock(m_lock);
    return m_key;
}

Chaine QelFoldersArray::Entry::RaisonSociale() const {
    const Lock lock(m_lock);
    return m_raisonSociale;
}

bool QelFoldersArray::Entry::IsDemo() const {
    const Lock lock(m_lock);
    return m_isDemo;
}

bool QelFoldersArray::Entry::HasPassword() const {
    const Lock lock(m_lock);
    return m_hasPassword;
}

bool QelFoldersArray::Entry::IsInMRU() const {
    const Lock lock(m_lock);
    return m_inMRU;
}

int QelFoldersArray::Entry::RecentExercice() const {
    const Lock lock(m_lock);
    return m_recentExercice;
}

int QelFoldersArray::Entry::LastExercice() const {
    const Lock lock(m_lock);
    return m_exercices.IsEmpty() ? 0 : m_exercices.Last();
}

PUniqueT<int> QelFoldersArray::Entry::Exercices() const {
    PUniqueT<int> numbers;
    const Lock lock(m_lock);
    for (const ExerciceList::Item& item : m_exercices.Items()) {
        numbers.Add(item.number);
    }
    return numbers;
}

Chaine QelFoldersArray::Entry::ExerciceName(int n) const {
    if (!m_owner->usesExercices) {
        return Chaine();
    }
    {
        const Lock lock(m_lock);
        if (const ExerciceList::Item* item = m_exercices.Find(n)) {
            return m_exercices.Name(*item);
        }
    }
    return n < 0 ? Chaine() : Chaine::FormatResource(kExerciceDefaultName, n);
}

unsigned long QelFoldersArray::Entry::ExerciceDicoVersion(int n) const {
    if (!m_owner->usesExercices) {
        return 0;
    }
    const Lock lock(m_lock);
    const ExerciceList::Item* infos = m_exercices.Find(n);
    return infos != nullptr ? infos->dicoVersion : 0;
}

Chaine QelFoldersArray::Entry::AppShortName() const {
    return m_owner->applications.ShortName(QelPath::Extension(Chaine(m_folder.GetIniPath())));
}

bool QelFoldersArray::Entry::IsForApp(const Chaine& shortName) const {
    return AppShortName().EqualsNoCase(shortName.View());
}

// --- Dictionary versions ---

bool QelFoldersArray::Entry::IsDicoCompatible(int n) const {
    const Lock lock(m_lock);
    const ExerciceList::Item* infos = m_exercices.Find(n);
    return infos != nullptr && infos->dicoVersion <= m_owner->dicoVersion;
}

bool QelFoldersArray::Entry::IsDicoEqual(int n) const {
    const Lock lock(m_lock);
    const ExerciceList::Item* infos = m_exercices.Find(n);
    return infos != nullptr && infos->dicoVersion == m_owner->dicoVersion;
}

bool QelFoldersArray::Entry::IsLastDicoCompatible() const {
    const Lock lock(m_lock);
    return !m_exercices.IsEmpty() && IsDicoCompatible(LastExercice());
}

bool QelFoldersArray::Entry::IsLastDicoEqual() const {
    const Lock lock(m_lock);
    return !m_exercices.IsEmpty() && IsDicoEqual(LastExercice());
}

bool QelFoldersArray::Entry::RecentTestExercice(int& n) const {
    const Lock lock(m_lock);
    if (m_exercices.IsEmpty()) {
        return false;
    }
    n = m_owner->usesExercices && m_recentExercice != -1 ? m_recentExercice : LastExercice();
    return true;
}

bool QelFoldersArray::Entry::IsRecentDicoCompatible() const {
    const Lock lock(m_lock);
    int n = 0;
    return RecentTestExercice(n) && IsDicoCompatible(n);
}

bool QelFoldersArray::Entry::IsRecentDicoEqual() const {
    const Lock lock(m_lock);
    int n = 0;
    return RecentTestExercice(n) && IsDicoEqual(n);
}

Chaine QelFoldersArray::Entry::DicoVersionDesc(int n) const {
    std::uint32_t version = 0;
    {
        const Lock lock(m_lock);
        const ExerciceList::Item* infos = m_exercices.Find(n);
        if (infos == nullptr) {
            return Chaine();
        }
        version = infos->dicoVersion;
    }
    return DDicoHandler::GetVersionDesc(version);
}

Chaine QelFoldersArray::Entry::LastDicoVersionDesc() const {
    const Lock lock(m_lock);
    return m_exercices.IsEmpty() ? Chaine() : DicoVersionDesc(LastExercice());
}

Chaine QelFoldersArray::Entry::RecentDicoVersionDesc() const {
    const Lock lock(m_lock);
    int n = 0;
    if (!IsValid(ValidExerciceDicoVersions) || !RecentTestExercice(n)) {
        return Chaine();
    }
    return DicoVersionDesc(n);
}

// --- Writers ---

void QelFoldersArray::Entry::SetKey(std::uint64_t key, bool validate) {
    const Lock lock(m_lock);
    if (key != m_key) {
        m_key = key;
        SetChange();
    }
    if (validate) {
        Validate(ValidKey);
    }
}

void QelFoldersArray::Entry::SetRaisonSociale(const Chaine& raisonSociale, bool validate) {
    // Compared as it will be stored: blanks around a name are no change.
    Chaine trimmed = raisonSociale;
    trimmed.Trim(" \t");
    const Lock lock(m_lock);
    if (trimmed != m_raisonSociale) {
        m_raisonSociale = trimmed;
        SetChange();
    }
    if (validate) {
        Validate(ValidRaisonSociale);
    }
}

void QelFoldersArray::Entry::SetIsDemo(bool isDemo, bool validate) {
    const Lock lock(m_lock);
    if (isDemo && !m_isDemo) {
        m_isDemo = true;
        SetChange();
    }
    if (validate) {
        Validate(ValidIsDemo);
    }
}

void QelFoldersArray::Entry::SetHasPassword(bool hasPassword, bool validate) {
    const Lock lock(m_lock);
    if (hasPassword != m_hasPassword) {
        m_hasPassword = hasPassword;
        SetChange();
    }
    if (validate) {
        Validate(ValidHasPassword);
    }
}

void QelFoldersArray::Entry::SetRecentExercice(int exercice, bool validate) {
    const Lock lock(m_lock);
    if (exercice != m_recentExercice) {
        m_recentExercice = exercice;
        SetChange();
    }
    if (validate) {
        Validate(ValidRecentExercice);
    }
}

void QelFoldersArray::Entry::SetIsInMRU(bool inMRU) {
    const Lock lock(m_lock);
    if (inMRU && !m_inMRU) {
        m_inMRU = true;
        SetChange();
    }
}

void QelFoldersArray::Entry::SetNotFoundIfIsDemo(bool notFound) {
    const Lock lock(m_lock);
    m_notFoundIfIsDemo = notFound;
}

void QelFoldersArray::Entry::SetExerciceName(int n, const Chaine& name) {
    const Lock lock(m_lock);
    if (m_exercices.SetName(n, name)) {
        SetChange();
    }
}

void QelFoldersArray::Entry::SetExerciceDicoVersion(int n, unsigned long version) {
    const Lock lock(m_lock);
    if (m_exercices.SetVersion(n, static_cast<std::uint32_t>(version))) {
        SetChange();
    }
}

void QelFoldersArray::Entry::SetExercices(const Exercices_t& exercices) {
    {
        const Lock lock(m_lock);
        // A list that differs is a change that open lists must show; the same list is none.
        if (!m_exercices.Equals(exercices)) {
            m_exercices.Assign(exercices);
            SetChange();
        }
    }
    Validate(ValidExerciceNames | ValidExerciceDicoVersions);
}

// --- Validity ---

bool QelFoldersArray::Entry::IsValid(unsigned long mask) const {
    const Lock lock(m_lock);
    unsigned long required = mask;
    if (!m_owner->usesExercices || m_recentExercice == -1) {
        required &= ~static_cast<unsigned long>(ValidRecentExercice);
    }
    if (!m_owner->usesExercices) {
        required &= ~static_cast<unsigned long>(ValidExerciceNames | ValidExerciceDicoVersions);
    }
    if (m_owner->dicoFileName.IsEmpty()) {
        required &= ~static_cast<unsigned long>(ValidExerciceDicoVersions);
    }
    return (m_valid & required) == required;
}

bool QelFoldersArray::Entry::IsValid() const {
    const Lock lock(m_lock);
    if (!IsValidPath()) {
        return false;
    }
    if (m_owner->usesExercices && !IsValid(ValidRecentExercice)) {
        return false;
    }
    for (unsigned long bit : {ValidKey, ValidIsDemo, ValidHasPassword, ValidRaisonSociale, ValidExerciceNames,
                              ValidExerciceDicoVersions}) {
        if (!IsValid(bit)) {
            return false;
        }
    }
    return true;
}

bool QelFoldersArray::Entry::IsValidPath() const {
    const Lock lock(m_lock);
    if ((m_valid & ValidPath) == 0) {
        return false;
    }
    return !m_notFoundIfIsDemo || !m_isDemo;
}

void QelFoldersArray::Entry::Validate(unsigned long mask) {
    const Lock lock(m_lock);
    const auto bits = static_cast<std::uint32_t>(mask);
    if ((m_valid & bits) != bits) {
        m_valid |= bits;
        SetChange();
    }
    m_loaded &= ~bits;  // the disk has now spoken for these values
}

void QelFoldersArray::Entry::SetLoaded(unsigned long mask) {
    const Lock lock(m_lock);
    m_loaded |= static_cast<std::uint32_t>(mask) & ~m_valid;
}

bool QelFoldersArray::Entry::IsValidOrLoaded(unsigned long mask) const {
    const Lock lock(m_lock);
    unsigned long missing = 0;
    for (unsigned long bit = 1; bit <= mask; bit <<= 1) {
        if ((mask & bit) != 0 && !IsValid(bit)) {
            missing |= bit;
        }
    }
    return (m_loaded & missing) == missing;
}

void QelFoldersArray::Entry::Invalidate(unsigned long mask) {
    const Lock lock(m_lock);
    const auto bits = static_cast<std::uint32_t>(mask);
    if ((m_valid & bits) != 0) {
        m_valid &= ~bits;
        SetChange();
    }
}

void QelFoldersArray::Entry::Invalidate() {
    const Lock lock(m_lock);
    if (m_valid != 0) {
        m_valid = 0;
        SetChange();
    }
}

unsigned long QelFoldersArray::Entry::ValidityMask() const {
    const Lock lock(m_lock);
    return m_valid;
}

// --- From disk ---

bool QelFoldersArray::Entry::CheckPath(bool onlyIfInvalid) {
    if (onlyIfInvalid && IsValidPath()) {
        return true;
    }
    // The folder is read through a copy of its own, so that its last error is this thread's.
    const QelFolder folder(m_folder.GetIniPath());
    return CheckPath(folder);
}

bool QelFoldersArray::Entry::CheckPath(const QelFolder& folder) {
    const Chaine path = folder.GetIniPath();
    bool good = !Cancelled() && !path.IsEmpty() && QelPath::FileExists(path) &&
                m_owner->applications.ExistFileExtension(QelPath::Extension(path)) && !Cancelled();
    if (good) {
        Chaine infosPath;
        good = folder.GetInfosPath(infosPath) != 0 && !infosPath.IsEmpty() && QelPath::FileExists(infosPath);
        // A folder that a copy or move holds (or left to roll back) cannot be used meanwhile;
        // only looked at here: the roll-back is for the engines and the open-folder dialog.
        Chaine folderDir;
        good = good && folder.GetFolderDirPath(folderDir) != 0 &&
               !QelCopyFolderRecovery::Pending(NativePath::ToNative(folderDir));
        good = good && folder.GetExercicesCount(AppShortName()) > 0;
    }
    if (!good) {
        Invalidate();
        return false;
    }
    Validate(ValidPath);
    if (!IsValidPath()) {
        Invalidate();  // a demonstration folder found where it counts as not found
        return false;
    }
    return true;
}

bool QelFoldersArray::Entry::UpdateExercices(const QelFolder& folder, const Chaine& shortName) {
    const int count = folder.GetExercicesCount(shortName);
    if (count < 1) {
        Invalidate();
        return false;
    }
    const Chaine& dicoFileName = m_owner->dicoFileName;
    Exercices_t exercices;
    int found = 0;
    for (int n = 0; n <= kExerciceScanLimit && found < count; ++n) {
        Chaine name;
        bool leftOut = false;
        if (folder.GetExerciceName(name, n) != 0) {
            ++found;
            if (dicoFileName.IsEmpty()) {
                exercices.Add(n, sExerciceInfos{name, 0});
            } else {
                // The view read the dictionary already when it listed the fiscal year, which is
                // then its directory; otherwise the directory is looked for.
                std::uint32_t version = 0;
                std::string bytes;
                Chaine dir;
                if (folder.TakeViewDictionary(shortName, n, bytes)) {
                    leftOut = !ParseDicoVersion(bytes, version);
                } else if (folder.GetExerciceDirPath(shortName, dir, n) != 0) {
                    QelPath::Combine(dir, dicoFileName);
                    leftOut = !LoadDicoVersion(dir, version);
                } else {
                    leftOut = true;
                }
                if (!leftOut) {
                    exercices.Add(n, sExerciceInfos{name, version});
                }
            }
        }
        if (!leftOut && Cancelled()) {
            return false;
        }
    }
    if (found < count) {
        return true;  // the scan limit came first: the cached list stays as it was
    }
    SetExercices(exercices);
    if (m_owner->usesExercices && RecentExercice() < 0 && !exercices.IsEmpty()) {
        SetRecentExercice(exercices.GetKeyAt(exercices.GetSize() - 1), true);
    }
    return true;
}

void QelFoldersArray::Entry::UpdateFromDisk(bool onlyInvalid) {
    if (Cancelled()) {
        return;
    }
    // The folder is read through a copy of its own (its last error is this thread's), and the
    // members below share one reading of its descriptor and one listing of its fiscal years.
    const QelFolder folder(m_folder.GetIniPath());
    const QelFolder::DescriptorView view(folder, m_owner->dicoFileName);
    if (!IsValidPath() && !CheckPath(folder)) {
        return;
    }
    const Chaine shortName = AppShortName();

    if (Cancelled()) {
        return;
    }
    if (!onlyInvalid || !IsValidExerciceNames() || !IsValidExerciceDicoVersions()) {
        if (!UpdateExercices(folder, shortName)) {
            return;
        }
    }

    if (Cancelled()) {
        return;
    }
    const int recent = RecentExercice();
    if (recent >= 0 && (!onlyInvalid || !IsValidRecentExercice())) {
        Chaine dir;
        if (folder.GetExerciceDirPath(shortName, dir, recent) != 0 && !dir.IsEmpty()) {
            Validate(ValidRecentExercice);
        }
    }

    if (Cancelled()) {
        return;
    }
    if (!onlyInvalid || (ValidityMask() & ValidKey) == 0) {
        const std::uint64_t key = folder.GetQelKey();
        if (key != 0) {
            SetKey(key, true);
        }
    }

    if (Cancelled()) {
        return;
    }
    // The password flag and the company name come from one read of the company record.
    const bool passwordWanted = !onlyInvalid || !IsValidHasPassword();
    const bool nameWanted = !onlyInvalid || !IsValidRaisonSociale();
    sInfos infos{};
    const bool infosRead = (passwordWanted || nameWanted) && folder.ReadInfos(&infos) == 0;
    const Chaine name =
        infosRead ? Chaine(infos.raisonSociale, static_cast<int>(infos.RaisonSocialeLength())) : Chaine();
    if (passwordWanted) {
        CCryptPassword password;
        if (infosRead) {
            password.Set(infos.password, name);
        }
        SetHasPassword(infosRead && password.Exists() != 0, true);
    }

    if (Cancelled()) {
        return;
    }
    if (nameWanted && !name.IsEmpty()) {
        SetRaisonSociale(name, true);
    }

    if (Cancelled()) {
        return;
    }
    if (!onlyInvalid || !IsValidIsDemo()) {
        SetIsDemo(folder.IsDemo() != 0, true);
    }
}

// --- Filtering ---

bool QelFoldersArray::Entry::IsDemoInDemoFolder() const {
    if (!IsDemo()) {
        return false;
    }
    // Both sides without trailing separators, normalised, with one kind of separator.
    const auto prepare = [](Chaine path) {
        path.TrimRight("\\/");
        path = QelPath::Normalize(path);
        path.Replace('\\', '/');
        return path;
    };
    const Chaine demo =
        prepare(SpecialQelPath::Get(SpecialQelPath::kDemoFolders, SpecialQelPath::kActionNone));
    Chaine dir = prepare(QelPath::DirectoryPart(Chaine(m_folder.GetIniPath())));
    if (demo.IsEmpty() || dir.IsEmpty() || QelPath::IsAbsolute(demo) != QelPath::IsAbsolute(dir)) {
        return false;
    }
    while (dir.GetLength() >= demo.GetLength()) {
        if (dir.EqualsNoCase(demo.View())) {
            return true;
        }
        const Chaine parent = QelPath::ParentDirectory(dir);
        if (parent == dir) {
            break;
        }
        dir = parent;
    }
    return false;
}

bool QelFoldersArray::Entry::IsAcceptedByFilter(unsigned long filters, const Chaine& shortName) const {
    const auto has = [filters](unsigned long flag) { return (filters & flag) != 0; };
    {
        const Lock lock(m_lock);
        if ((has(FilterValidPath) && !IsValidPath()) || (has(FilterNotDemo) && m_isDemo) ||
            (has(FilterDemo) && !m_isDemo) || (has(FilterInMRU) && !m_inMRU) ||
            (has(FilterNotInMRU) && m_inMRU) || (has(FilterRecentDicoEqual) && !IsRecentDicoEqual()) ||
            (has(FilterRecentDicoCompatible) && !IsRecentDicoCompatible()) ||
            (has(FilterLastDicoEqual) && !IsLastDicoEqual()) ||
            (has(FilterLastDicoCompatible) && !IsLastDicoCompatible()) ||
            (has(FilterNoPassword) && m_hasPassword) || (has(FilterPassword) && !m_hasPassword)) {
            return false;
        }
    }
    if (has(FilterDemoInDemoFolder) && !IsDemoInDemoFolder()) {
        return false;
    }
    return shortName.IsEmpty() || IsForApp(shortName);
}
