// QelFolder: designation, paths, the descriptor and its [General] keys.

#include "folder/QelFolder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "folder/QelDescriptorRead.h"
#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolderParams.h"
#include "folder/QelFolderView.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/CQelKey.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelPathOnDisk.h"

QelCriticalSection QelFolder::m_csQelFolder;

namespace {

constexpr const char* kGeneral = "General";

// A string value read into a buffer of `size` bytes, as the profile functions give it.
Chaine ReadString(const QelFolderParams& params, const char* key, const char* defaultValue, unsigned size) {
    Chaine value;
    char* buffer = value.GetBuffer(static_cast<int>(size));
    params.GetPrivateProfileStringA(kGeneral, key, defaultValue, buffer, size);
    value.ReleaseBuffer(-1);
    return value;
}

// A number of a date value, read as atoi does (without its overflow).
long Number(const Chaine& value, int position) {
    return std::strtol(value.c_str() + position, nullptr, 10);
}

bool IsDrive(const Chaine& path) {
    return path.GetLength() == 2 && path[1] == ':';
}

// `name` in the folder directory of the descriptor `iniPath`, made in one string: the directory
// is empty (a drive alone) or ends with its separator. 0 for no descriptor path.
int InFolderDirectory(const Chaine& iniPath, std::string_view name, Chaine& out) {
    if (iniPath.IsEmpty()) {
        return 0;
    }
    const int directory = IsDrive(iniPath) ? 0 : QelPath::DirectoryLength(iniPath);
    const int length = directory + static_cast<int>(name.size());
    Chaine path;
    if (length > 0) {
        char* bytes = path.GetBuffer(length);
        std::memcpy(bytes, iniPath.c_str(), static_cast<std::size_t>(directory));
        std::memcpy(bytes + directory, name.data(), name.size());
        path.ReleaseBuffer(length);
    }
    out = std::move(path);
    return 1;
}

}  // namespace

// --- Designation ---

QelFolder::QelFolder(const char* iniPath) : m_iniPath(iniPath) {}
QelFolder::QelFolder(const QelFolder& other) : m_iniPath(other.m_iniPath), m_lastError(other.m_lastError) {}

QelFolder& QelFolder::operator=(const QelFolder& other) {
    if (&other != this) {
        DropView();
        m_iniPath = other.m_iniPath;
        m_lastError = other.m_lastError;
    }
    return *this;
}

QelFolder::~QelFolder() {
    DropView();
    Close();
}

int QelFolder::Open(const char* iniPath) {
    if (iniPath != nullptr) {
        DropView();
        m_iniPath = iniPath;
    }
    m_lastError = 0;
    // Only looked at: rolling back is for the engines and the open-folder dialog, not for a
    // member that any thread may call.
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) != 0 && QelCopyFolderRecovery::Pending(NativePath::ToNative(folderDir))) {
        m_lastError = static_cast<int>(ERROR_SHARING_VIOLATION);
        return 0;
    }
    return 1;
}

void QelFolder::Close() {
    m_lastError = 0;
}

// --- Paths ---

int QelFolder::GetIniPath(Chaine& out) const {
    out = m_iniPath;
    return 1;
}

int QelFolder::MakeIniPath(const char* dir, const char* ext, Chaine& out) {
    if (dir == nullptr || *dir == '\0') {
        return 0;
    }
    Chaine directory(dir);
    // One trailing separator goes, and comes back before the file name: "\" as on Windows, and
    // "/", the separator here. A bare "/" stays, as the root it names.
    char separator = '\\';
    const char last = directory[directory.GetLength() - 1];
    if (last == '\\' || (last == '/' && directory.GetLength() > 1)) {
        separator = last;
        directory = directory.Left(directory.GetLength() - 1);
    }
    // Everything after the last separator, also for a share such as \\server\share.
    const Chaine name = directory.Mid(QelPath::DirectoryPart(directory).GetLength());
    const Chaine fileName = ext[0] == '.' ? name + ext : name + "." + ext;
    const bool separated = directory.IsEmpty() || QelPath::IsSeparator(directory[directory.GetLength() - 1]);
    out = separated ? directory + fileName : directory + Chaine(separator, 1) + fileName;
    return 1;
}

int QelFolder::GetFolderDirPath(Chaine& out) const {
    m_lastError = 0;
    return InFolderDirectory(m_iniPath, "", out);
}

int QelFolder::GetInfosPath(Chaine& out) const {
    m_lastError = 0;
    return InFolderDirectory(m_iniPath, "Infos.btr", out);
}

// --- The descriptor ---

QelFolderParams* QelFolder::OpenFolderParams(bool readOnly) {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    if (!readOnly) {
        DropView();
    }
    auto* params = new QelFolderParams();
    params->Open(m_iniPath, readOnly, false);
    return params;
}

const QelFolderParams* QelFolder::OpenFolderParams() const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    if (m_view != nullptr) {
        return m_view->params;
    }
    auto* params = new QelFolderParams();
    params->Open(m_iniPath, true, false);
    return params;
}

void QelFolder::CloseFolderParams(const QelFolderParams* params) const {
    const QelScopedLock lock(m_csQelFolder);
    if (params == nullptr || (m_view != nullptr && params == m_view->params)) {
        return;
    }
    // Every QelFolderParams handed out was made writable by OpenFolderParams.
    auto* owned = const_cast<QelFolderParams*>(params);
    owned->Close();
    delete owned;
}

QelFolder::DescriptorView::DescriptorView(const QelFolder& folder, const Chaine& dictionaryName)
    : m_folder(folder) {
    const QelScopedLock lock(m_csQelFolder);
    if (m_folder.m_view == nullptr) {
        auto view = std::make_unique<View>();
        // Read like any read-only open, so that a missing or unreadable descriptor gives the
        // members the same answers.
        view->params = const_cast<QelFolderParams*>(m_folder.OpenFolderParams());
        // Only a name that the search for "*.dic" would find can stand for it.
        if (dictionaryName.FindOneOf("\\/:*?") < 0 &&
            QelDirectorySearch::Matches("*.dic", dictionaryName.View())) {
            view->dictionaryName = dictionaryName;
        }
        m_folder.m_view = view.release();
    }
}

QelFolder::DescriptorView::~DescriptorView() {
    m_folder.DropView();
}

void QelFolder::DropView() const {
    // A view belongs to the thread that made it: without one, no lock is taken, so that
    // folders go (entries of a catalogue, under its lock) without the descriptors' lock.
    if (m_view == nullptr) {
        return;
    }
    const QelScopedLock lock(m_csQelFolder);
    const std::unique_ptr<View> view(std::exchange(m_view, nullptr));
    view->params->Close();
    delete view->params;
}

// --- [General] keys ---

unsigned QelFolder::GetGeneralInt(const char* key, int defaultValue) const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    if (m_iniPath.IsEmpty()) {
        return 0;
    }
    const QelDescriptorRead params(*this);
    return params.Missing() ? 0 : params->GetPrivateProfileIntA(kGeneral, key, defaultValue);
}

unsigned short QelFolder::GetMajorVersion() const {
    return static_cast<unsigned short>(GetGeneralInt("Major", 0));
}

unsigned short QelFolder::GetMinorVersion() const {
    return static_cast<unsigned short>(GetGeneralInt("Minor", 0));
}

int QelFolder::IsDemo() const {
    return static_cast<int>(GetGeneralInt("Demo", 1));
}

std::uint64_t QelFolder::GetQelKey() const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    if (m_iniPath.IsEmpty()) {
        return 0;
    }
    const QelDescriptorRead params(*this);
    return params.Missing() ? 0 : CQelKey(ReadString(*params, "QelKey", "0000000000000000", 32)).GetValue();
}

int QelFolder::SetQelKey(std::uint64_t key) {
    const QelScopedLock lock(m_csQelFolder);
    const QelDescriptorWrite params(*this);
    const int written = params->WritePrivateProfileStringA(kGeneral, "QelKey", CQelKey(key).GetText());
    return written != 0 && params.Commit() ? 1 : 0;
}

unsigned long QelFolder::GetDBFormatVersion() const {
    m_lastError = 0;
    if (!QelPath::FileExists(m_iniPath)) {
        return 6;
    }
    const QelScopedLock lock(m_csQelFolder);
    const QelDescriptorRead params(*this);
    return params->GetPrivateProfileIntA(kGeneral, "DBFormat", 6);
}

bool QelFolder::SetDBFormatVersion(unsigned long version) {
    if (!QelPath::FileExists(m_iniPath)) {
        return false;
    }
    const QelScopedLock lock(m_csQelFolder);
    const QelDescriptorWrite params(*this);
    const Chaine value = Chaine::Format("%d", static_cast<int>(version));
    return params->WritePrivateProfileStringA(kGeneral, "DBFormat", value) != 0 && params.Commit();
}

int QelFolder::GetSoftware(Chaine& out) const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    const QelDescriptorRead params(*this);
    return params.Missing() ? 0 : GetSoftware(out, &*params);
}

int QelFolder::GetSoftware(Chaine& out, const QelFolderParams* params) {
    out = ReadString(*params, "Application", "", 128);
    return out.IsEmpty() ? 0 : 1;
}

Chaine QelFolder::GetCountry(bool raw) const {
    m_lastError = 0;
    if (!QelPath::FileExists(m_iniPath)) {
        return raw ? Chaine() : Chaine("FR");
    }
    Chaine country;
    {
        const QelScopedLock lock(m_csQelFolder);
        const QelDescriptorRead params(*this);
        country = ReadString(*params, "Country", "", 32);
    }
    if (raw) {
        return country;
    }
    // Older descriptors hold a Windows language identifier.
    if (country.IsEmpty() || country.EqualsNoCase("040c") || country.EqualsNoCase("40c")) {
        return "FR";
    }
    return country == "1801" ? Chaine("MA") : country;
}

void QelFolder::SetCountry(const Chaine& country) {
    const QelScopedLock lock(m_csQelFolder);
    {
        const QelDescriptorWrite params(*this);
        params->WritePrivateProfileStringA(kGeneral, "Country", country);
    }
    ChangeInfos([&](sInfos& infos) {
        std::memset(infos.pays, 0, sizeof infos.pays);
        std::strncpy(infos.pays, country, 2);
        return true;
    });
}

// --- Dates ---

sDate QelFolder::GetDate(const char* key, sTime* time) const {
    Chaine value;
    {
        const QelScopedLock lock(m_csQelFolder);
        const QelDescriptorRead params(*this);
        value = ReadString(*params, key, "00/00/0000", 32);
    }
    sDate date;
    const int length = value.GetLength();
    if (length >= 10 && value[2] == '/' && value[5] == '/') {
        date.day = static_cast<std::uint8_t>(Number(value, 0));
        date.month = static_cast<std::uint8_t>(Number(value, 3));
        date.year = static_cast<std::uint16_t>(Number(value, 6));
    }
    if (time != nullptr && length == 21 && value[15] == ':' && value[18] == ':') {
        time->hour = static_cast<std::uint8_t>(Number(value, 13));
        time->minute = static_cast<std::uint8_t>(Number(value, 16));
        time->second = static_cast<std::uint8_t>(Number(value, 19));
        time->hundredths = 0;
    }
    return date;
}

Chaine QelFolder::DateValue(const sDate& date, const sTime& time) {
    return Chaine::Format("%02u/%02u/%04u - %02u:%02u:%02u", unsigned{date.day}, unsigned{date.month},
                          unsigned{date.year}, unsigned{time.hour}, unsigned{time.minute},
                          unsigned{time.second});
}

void QelFolder::SetDate(const char* key, const sDate& date, const sTime& time) {
    const QelScopedLock lock(m_csQelFolder);
    const QelDescriptorWrite params(*this);
    params->WritePrivateProfileStringA(kGeneral, key, DateValue(date, time));
}

void QelFolder::SetDateNow(const char* key) {
    sTime now = sTime::Now();
    now.hundredths = 0;
    SetDate(key, sDate::Today(), now);
}

sDate QelFolder::GetLastOpenDate(sTime* time) const {
    return GetDate("LastOpen", time);
}
sDate QelFolder::GetLastCloseDate(sTime* time) const {
    return GetDate("LastClose", time);
}
sDate QelFolder::GetLastBackupDate(sTime* time) const {
    return GetDate("LastBackup", time);
}
void QelFolder::SetLastOpenDate(const sDate& date, const sTime& time) {
    SetDate("LastOpen", date, time);
}
void QelFolder::SetLastOpenDate() {
    SetDateNow("LastOpen");
}
void QelFolder::SetLastCloseDate(const sDate& date, const sTime& time) {
    SetDate("LastClose", date, time);
}
void QelFolder::SetLastCloseDate() {
    SetDateNow("LastClose");
}
void QelFolder::SetLastBackupDate(const sDate& date, const sTime& time) {
    SetDate("LastBackup", date, time);
}
void QelFolder::SetLastBackupDate() {
    SetDateNow("LastBackup");
}
