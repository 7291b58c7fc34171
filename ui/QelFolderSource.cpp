#include "ui/QelFolderSource.h"

#include <string_view>

#include "catalogue/QelDynFolders.h"
#include "foundation/CaseFolding.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "platform/window/CWnd.h"

QelFolderSource::QelFolderSource(DWORD filters)
    : m_shortName(QelAppVariables::ShortName()), m_filters(filters) {}

QelFolderSource::~QelFolderSource() = default;

void QelFolderSource::SetKeyFilter(const PUniqueT<std::uint64_t>& keys, bool exclude) {
    m_keys = keys;
    m_exclude = exclude;
}

bool QelFolderSource::IsListed(const Entry& entry) const {
    // Without keys the verdict is the same for every entry: no need to read one under its lock.
    return (m_keys.GetSize() > 0 && m_keys.Contains(entry.Key())) != m_exclude;
}

QelDynFolders& QelFolderSource::Catalogue() const {
    return QelDynFolders::Default(m_shortName);
}

QelFoldersArray::CSortedSnapshot QelFolderSource::Take() {
    QelDynFolders& catalogue = Catalogue();
    if (!IsTimerRunning()) {
        catalogue.Refresh();
    }
    m_taken = std::make_unique<QelFoldersArray::CChangeSet>(catalogue.FirstChangeSet(m_filters));
    return QelFoldersArray::CSortedSnapshot(*m_taken);
}

void QelFolderSource::Keep(CWnd& control) {
    if (m_taken) {
        m_kept = std::move(m_taken);
    }
    if (!IsTimerRunning()) {
        m_timerId = control.SetTimer(kTimerId, kTimerPeriodMs);
    }
}

bool QelFolderSource::HasChanged() const {
    if (!m_kept) {
        return false;
    }
    // Asked without filter flags: an entry that no longer passes them (a folder gone from
    // disk) has changed too, and the list must lose it.
    const QelFoldersArray::CChangeSet since(QelFoldersArray::CSnapshot(), m_kept->ChangeTick(), 0, 0);
    return Catalogue().ChangesFrom(since).Size() > 0;
}

void QelFolderSource::StopTimer(CWnd& control) {
    if (m_timerId != 0) {
        control.KillTimer(m_timerId);
        m_timerId = 0;
    }
}

bool QelFolderSource::StartsWithNoCase(const char* path, const Chaine& prefix) {
    const std::string_view whole = path != nullptr ? std::string_view(path) : std::string_view();
    const std::string_view start = prefix.View();
    if (whole.size() < start.size()) {
        return false;
    }
    // Paths built by the library put "\" between their parts, paths read from the disk or typed
    // by the user "/": both separate the same parts.
    for (std::size_t i = 0; i < start.size(); ++i) {
        const auto a = static_cast<unsigned char>(whole[i] == '/' ? '\\' : whole[i]);
        const auto b = static_cast<unsigned char>(start[i] == '/' ? '\\' : start[i]);
        if (CaseFolding::Fold(a) != CaseFolding::Fold(b)) {
            return false;
        }
    }
    return true;
}

Chaine QelFolderSource::TipOf(const Entry& entry) {
    Chaine path;
    entry.Folder().GetIniPath(path);  // shared, not copied
    return TipOf(path);
}

Chaine QelFolderSource::TipOf(const Chaine& descriptor) {
    // ForDisplay of the directory part, in the one new string that the directory part is.
    Chaine tip = QelPath::DirectoryPart(descriptor);
    tip.Replace('\\', '/');
    return tip;
}
