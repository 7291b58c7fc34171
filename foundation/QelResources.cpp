#include "foundation/QelResources.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "resources/QelEmbedded.h"

namespace QelResources {
namespace {

std::atomic<int> g_language{0};

using Table = std::unordered_map<unsigned, Chaine>;

// Parses "number<TAB>text" lines; '#' starts a comment line; \n, \t and \\ are escapes.
Table ParseTable(std::string_view data) {
    Table table;
    while (!data.empty()) {
        const auto eol = data.find('\n');
        std::string_view line = data.substr(0, eol);
        data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string_view::npos) {
            continue;
        }
        const unsigned id =
            static_cast<unsigned>(std::strtoul(std::string(line.substr(0, tab)).c_str(), nullptr, 10));
        std::string text;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char e = line[++i];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            } else {
                text += line[i];
            }
        }
        table.emplace(id, Chaine::FromUtf8(text));
    }
    return table;
}

const Table& TableFor(int language) {
    static const Table french = ParseTable(Data("strings/1036.txt"));
    static const Table german = ParseTable(Data("strings/2055.txt"));
    return language == kGerman ? german : french;
}

int FromText(const char* v) {
    if (v == nullptr || *v == '\0') {
        return 0;
    }
    const std::string s(v);
    if (s == "2055" || s.starts_with("de") || s.starts_with("DE")) {
        return kGerman;
    }
    return kFrench;
}

constexpr int kNotRead = -1;
std::atomic<int> g_stored{kNotRead};
std::atomic<StoredLanguageSource> g_source{nullptr};

// The stored setting, read once: the settings live in the registry database, too costly to
// open on every string. Reading it may itself load a string (an error text): that nested
// call goes on without the setting.
int StoredLanguage() {
    thread_local bool reading = false;
    const int known = g_stored.load(std::memory_order_acquire);
    const StoredLanguageSource source = g_source.load(std::memory_order_acquire);
    if (known != kNotRead || reading || source == nullptr) {
        return known == kNotRead ? 0 : known;
    }
    reading = true;
    const int stored = FromText(source().c_str());
    reading = false;
    g_stored.store(stored, std::memory_order_release);
    return stored;
}

}  // namespace

int CurrentLanguage() {
    if (const int set = g_language.load(std::memory_order_relaxed); set != 0) {
        return set;
    }
    if (const int env = FromText(std::getenv("QEL_LANGUAGE")); env != 0) {
        return env;
    }
    if (const int stored = StoredLanguage(); stored != 0) {
        return stored;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const int l = FromText(std::getenv(var)); l != 0) {
            return l;
        }
    }
    return kFrench;
}

void SetLanguage(int language) {
    if (language == 0) {
        g_stored.store(kNotRead, std::memory_order_release);
    }
    g_language.store(language == 0 ? 0 : (language == kGerman ? kGerman : kFrench),
                     std::memory_order_relaxed);
}

void SetStoredLanguageSource(StoredLanguageSource source) {
    g_source.store(source, std::memory_order_release);
    g_stored.store(kNotRead, std::memory_order_release);
}

Chaine String(unsigned id) {
    return String(id, CurrentLanguage());
}

Chaine String(unsigned id, int language) {
    const Table& t = TableFor(language);
    const auto it = t.find(id);
    return it == t.end() ? Chaine() : it->second;
}

std::string_view Data(std::string_view path) {
    return QelEmbeddedData(path);
}

}  // namespace QelResources
