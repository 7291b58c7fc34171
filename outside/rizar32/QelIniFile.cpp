#include "outside/rizar32/QelIniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "platform/QelReplaceLock.h"

namespace {

std::string_view TrimName(const char* name) {
    std::string_view s(name);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Texts that would change the structure of the file instead of landing in one entry.
bool ValidSection(std::string_view s) {
    return !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}
bool ValidKey(std::string_view k) {
    return !HasLineBreak(k) && k.find('=') == std::string_view::npos &&
           (k.empty() || (k.front() != ';' && k.front() != '['));
}
bool ValidLine(std::string_view l) {
    return !l.empty() && ValidKey(l);
}

// A null default is "", and only its trailing spaces are dropped.
std::string_view DefaultOf(const char* def) {
    std::string_view s(def ? def : "");
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

unsigned int CopyValue(std::string_view value, char* buffer, unsigned int size) {
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<unsigned int>(n);
}

// Names each ended by a NUL, then a final NUL; a list that does not fit is cut at size - 2.
unsigned int CopyList(const std::vector<std::string>& names, char* buffer, unsigned int size) {
    std::string list;
    for (const std::string& name : names) {
        list.append(name.c_str());  // a name holding a NUL ends there, as Windows lists it
        list.push_back('\0');
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.size() + 2 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<unsigned int>(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// The file a write replaces: the one a symbolic link names, so that the link stays a link.
Chaine WriteTarget(const Chaine& path) {
    const std::string native = NativePath::ToNative(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(native.c_str(), nullptr)) {
            const Chaine resolved = NativePath::FromNative(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

// Creates the file unless another process did meanwhile, and reads it.
bool CreateMissing(const Chaine& path, std::string& bytes) {
    QelFile created;
    if (!created.Open(path, QelFile::GenericWrite, QelFile::ShareRead | QelFile::ShareWrite,
                      QelFile::Disposition::OpenAlways)) {
        return false;
    }
    created.Close();
    return QelFileSystem::ReadWholeFile(path, bytes, static_cast<std::int64_t>(QelIniFile::kMaxFileSize));
}

}  // namespace

QelIniFile::QelIniFile() = default;

QelIniFile::QelIniFile(const QelIniFile& other) = default;

QelIniFile& QelIniFile::operator=(const QelIniFile& other) {
    if (this != &other) {
        Close();
        m_path = other.m_path;
        m_text = other.m_text;
        m_read = other.m_read;
        m_changes = other.m_changes;
        m_open = other.m_open;
        m_readOnly = other.m_readOnly;
        m_modified = other.m_modified;
        m_lastError = other.m_lastError;
    }
    return *this;
}

QelIniFile::~QelIniFile() {
    Close();
}

void QelIniFile::Reset() {
    m_text = QelIniText();
    m_read.clear();
    m_changes.clear();
    m_open = false;
    m_readOnly = true;
    m_modified = false;
}

bool QelIniFile::Open(const char* path, bool readOnly, bool /*reserved*/) {
    Close();
    m_path = path;
    m_lastError = 0;
    if (m_path.IsEmpty()) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::string bytes;
    const int err = QelFileSystem::ReadWholeFile(m_path, bytes, static_cast<std::int64_t>(kMaxFileSize))
                        ? 0
                        : static_cast<int>(QelGetLastError());
    if (err != 0 && (err != ERROR_FILE_NOT_FOUND || readOnly)) {
        m_lastError = err;
        return false;
    }
    if (!readOnly) {
        // The write goes through a new file in the same directory, which must exist and take it.
        const std::string native = NativePath::ToNative(m_path);
        const auto slash = native.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            m_lastError = ERROR_PATH_NOT_FOUND;
            return false;
        }
        if (::access(dir.c_str(), W_OK | X_OK) != 0 || (err == 0 && ::access(native.c_str(), W_OK) != 0)) {
            m_lastError = ERROR_ACCESS_DENIED;
            return false;
        }
        // A missing file is created now, as Windows creates it, even if nothing is written; one
        // that another process created meanwhile is read.
        if (err != 0 && !CreateMissing(m_path, bytes)) {
            m_lastError = static_cast<int>(QelGetLastError());
            return false;
        }
    }
    m_text = QelIniText::Parse(bytes);
    m_read = std::move(bytes);
    m_open = true;
    m_readOnly = readOnly;
    return true;
}

bool QelIniFile::Close() {
    const bool ok = !(m_open && m_modified && !m_readOnly) || WriteBack();
    Reset();
    return ok;
}

bool QelIniFile::CanWrite() const {
    return m_open && !m_readOnly;
}

unsigned int QelIniFile::GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                                               const char* /*file*/) const {
    if (!section || !key) {
        return static_cast<unsigned int>(defaultValue);
    }
    const auto value = m_text.Value(TrimName(section), TrimName(key));
    if (!value || value->empty()) {
        return static_cast<unsigned int>(defaultValue);
    }
    const char* p = value->c_str();
    while (*p == ' ' || *p == '\t' || *p == '\v') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    unsigned int result = 0;  // wraps modulo 2^32, as on Windows
    for (; *p >= '0' && *p <= '9'; ++p) {
        result = result * 10u + static_cast<unsigned int>(*p - '0');
    }
    return negative ? 0u - result : result;
}

unsigned int QelIniFile::GetPrivateProfileStringA(const char* section, const char* key,
                                                  const char* defaultValue, char* buffer, unsigned int size,
                                                  const char* /*file*/) const {
    if (!buffer || size == 0) {
        return 0;
    }
    if (!section) {
        return CopyList(m_text.SectionNames(), buffer, size);
    }
    if (!key) {
        const std::vector<std::string> keys = m_text.KeyNames(TrimName(section));
        if (!keys.empty()) {
            return CopyList(keys, buffer, size);
        }
        return CopyValue(DefaultOf(defaultValue), buffer, size);
    }
    const auto value = m_text.Value(TrimName(section), TrimName(key));
    return CopyValue(value ? std::string_view(*value) : DefaultOf(defaultValue), buffer, size);
}

Chaine QelIniFile::GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                            const char* /*file*/) const {
    if (section && key) {
        if (const auto value = m_text.Value(TrimName(section), TrimName(key))) {
            return Chaine(std::string_view(*value));
        }
    }
    return Chaine(DefaultOf(defaultValue));
}

int QelIniFile::WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                           const char* /*file*/) {
    if (!CanWrite()) {
        return 0;
    }
    if (!section || !ValidSection(TrimName(section)) || (key && !ValidKey(TrimName(key))) ||
        (value && HasLineBreak(value))) {
        return 0;
    }
    const std::string s(TrimName(section));
    bool changed = false;
    if (!key) {
        changed = Apply([s](QelIniText& text) { return text.DeleteSection(s); });
    } else if (!value) {
        changed =
            Apply([s, k = std::string(TrimName(key))](QelIniText& text) { return text.DeleteKey(s, k); });
    } else if (*key == '\0' && *value == '\0') {
        changed = Apply([s](QelIniText& text) { return text.EmptySection(s); });
    } else {
        changed = Apply([s, k = std::string(TrimName(key)), v = std::string(value)](QelIniText& text) {
            return text.SetValue(s, k, v);
        });
    }
    m_modified = m_modified || changed;
    return 1;
}

std::vector<Chaine> QelIniFile::GetSectionNames() const {
    std::vector<Chaine> names;
    for (const std::string& name : m_text.SectionNames()) {
        names.emplace_back(std::string_view(name));
    }
    return names;
}

bool QelIniFile::SectionExist(const char* section) const {
    return section && m_text.HasSection(TrimName(section));
}

bool QelIniFile::RemoveSection(const char* section) {
    if (!section) {
        return false;
    }
    const std::string s(TrimName(section));
    if (!m_text.HasSection(s)) {
        return true;
    }
    if (!CanWrite()) {
        return false;
    }
    m_modified = Apply([s](QelIniText& text) { return text.DeleteSection(s); }) || m_modified;
    return true;
}

bool QelIniFile::ManageLines(const char* section, const char* line, bool add) {
    if (!CanWrite() || !section || !line || !ValidSection(TrimName(section)) || !ValidLine(TrimName(line))) {
        return false;
    }
    const bool changed =
        Apply([add, s = std::string(TrimName(section)), l = std::string(TrimName(line))](QelIniText& text) {
            return add ? text.AddLine(s, l) : text.RemoveLine(s, l);
        });
    m_modified = m_modified || changed;
    return true;
}

bool QelIniFile::CopySection(const QelIniFile& source, const char* section) {
    return section && CopySectionFrom(source, TrimName(section), TrimName(section));
}

bool QelIniFile::CopySectionFrom(const QelIniFile& source, std::string_view from, std::string_view to) {
    if (!CanWrite() || !source.m_text.HasSection(from) || !ValidSection(to)) {
        return false;
    }
    // The section as it is now: the write-back copies the same lines, whatever the source holds then.
    QelIniText copied;
    copied.CopySection(source.m_text, from, from);
    m_modified = Apply([copied = std::move(copied), f = std::string(from),
                        t = std::string(to)](QelIniText& text) { return text.CopySection(copied, f, t); }) ||
                 m_modified;
    return true;
}

QelIniFile::SectionRef& QelIniFile::SectionRef::operator=(const SectionRef& source) {
    if (m_target) {
        m_target->CopySectionFrom(*source.m_file, TrimName(source.m_name), TrimName(m_name));
    }
    return *this;
}

bool QelIniFile::Apply(Change change) {
    const bool changed = change(m_text);
    m_changes.push_back(std::move(change));
    return changed;
}

bool QelIniFile::WriteBack() {
    const Chaine target = WriteTarget(m_path);
    QelReplaceLock lock;
    std::string current;
    if (!lock.Lock(target) || !lock.Read(current, kMaxFileSize)) {
        m_lastError = static_cast<int>(QelGetLastError());
        return false;
    }
    if (current != m_read) {
        // Another open wrote the file since this one read it: this open's own changes go onto
        // what the file holds now, so that neither loses the other's.
        m_text = QelIniText::Parse(current);
        for (const Change& change : m_changes) {
            change(m_text);
        }
    }
    m_text.EndLastLine();
    const std::string bytes = m_text.Serialize();
    if (bytes != current && !QelFileSystem::WriteFileAtomic(target, bytes)) {
        m_lastError = static_cast<int>(QelGetLastError());
        return false;
    }
    return true;
}
