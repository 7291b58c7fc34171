#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "foundation/ErrorText.h"
#include "foundation/QelResources.h"
#include "platform/QelRegistryDatabase.h"
#include "platform/QelSettings.h"
#include "support/TempDir.h"

namespace {

using Lines = std::map<unsigned, std::string>;

// The raw lines of an embedded table: number -> text as written (escapes kept).
Lines TableLines(int language) {
    const std::string data(QelResources::Data("strings/" + std::to_string(language) + ".txt"));
    Lines lines;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < data.size()) {
        const std::size_t eol = data.find('\n', pos);
        const std::string line = data.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? data.size() : eol + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << language << ":" << lineNo;
        EXPECT_TRUE(tab != std::string::npos && tab > 0 && line.find_first_not_of("0123456789") == tab)
            << language << ":" << lineNo << " " << line;
        if (tab == std::string::npos) {
            continue;
        }
        const unsigned id = static_cast<unsigned>(std::stoul(line.substr(0, tab)));
        EXPECT_TRUE(lines.emplace(id, line.substr(tab + 1)).second) << language << ": " << id << " twice";
    }
    return lines;
}

// The printf placeholders (%d, %-5s, %%) and the inserts (%1) of a text, in order.
std::string Placeholders(const std::string& text) {
    static const std::string_view kConversions = "diouxXcsSfeEgGp%";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        std::size_t j = text.find_first_not_of("-+ #0", i + 1);
        j = std::min(text.find_first_not_of("0123456789.", j), text.size());
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h' || text[j] == 'z')) {
            ++j;
        }
        if (j < text.size() && kConversions.find(text[j]) != std::string_view::npos) {
            out += text.substr(i, j - i + 1) + " ";
            i = j;
        } else if (i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            out += text.substr(i, 2) + " ";
            ++i;
        } else {
            out += "<stray %> ";
        }
    }
    return out;
}

TEST(StringTables, BothLanguagesHaveTheSameNumbersAndPlaceholders) {
    const Lines french = TableLines(QelResources::kFrench);
    const Lines german = TableLines(QelResources::kGerman);
    EXPECT_GT(french.size(), 30u);
    for (const auto& [id, text] : french) {
        const auto it = german.find(id);
        if (it == german.end()) {
            ADD_FAILURE() << id << " is missing from 2055";
            continue;
        }
        EXPECT_EQ(Placeholders(text), Placeholders(it->second)) << id;
        EXPECT_FALSE(it->second.empty()) << id;
    }
    for (const auto& [id, text] : german) {
        EXPECT_TRUE(french.contains(id)) << id << " is missing from 1036";
    }
}

// A German user reads German: no German entry holds the French text, except the few texts
// that are the same in both languages.
TEST(StringTables, NoGermanEntryIsTheFrenchOne) {
    const std::set<std::string> sameInBoth = {"Qel", "OK"};
    const Lines french = TableLines(QelResources::kFrench);
    const Lines german = TableLines(QelResources::kGerman);
    for (const auto& [id, text] : french) {
        const auto it = german.find(id);
        if (it != german.end() && it->second == text) {
            EXPECT_TRUE(sameInBoth.contains(text)) << id << " is French in 2055: " << text;
        }
    }
}

TEST(StringTables, LoadInTheCurrentLanguageWithEscapes) {
    QelResources::SetLanguage(QelResources::kGerman);
    EXPECT_EQ(QelResources::String(28040),
              "Gesch\xE4"
              "ftsjahr %d");
    EXPECT_EQ(Chaine::FormatResource(28042, Chaine("D")), "Ordner D");
    QelResources::SetLanguage(QelResources::kFrench);
    EXPECT_EQ(Chaine(MakeIntResource(28040)), "Exercice %d");
    EXPECT_EQ(Chaine::FormatResource(28042, Chaine("D")), "Dossiers D");
    EXPECT_EQ(QelResources::String(28019),
              "Une erreur s'est produite pendant la copie du dossier.\n\n%s\nWinErr:\t%d\nFichier:\t%s");
    for (unsigned label : {64410u, 64411u, 64413u, 64414u}) {  // a label followed by a path
        EXPECT_TRUE(QelResources::String(label).EndsWith(": ")) << label;
    }
    EXPECT_EQ(QelResources::String(1), "");  // a missing number
    QelResources::SetLanguage(0);
}

TEST(ErrorText, OwnTextsInBothLanguagesElseTheWindowsErrorMessage) {
    for (int language : {QelResources::kFrench, QelResources::kGerman}) {
        QelResources::SetLanguage(language);
        const Chaine unknown = Chaine::FormatResource(64012, 99999);
        for (unsigned code :
             {2u, 3u, 4u, 5u, 19u, 21u, 32u, 33u, 39u, 80u, 82u, 112u, 123u, 145u, 183u, 206u, 1223u}) {
            const Chaine text = ErrorText(code);
            EXPECT_FALSE(text.IsEmpty()) << language << " " << code;
            EXPECT_EQ(text, QelResources::String(kErrorTextBase + code));
        }
        EXPECT_EQ(ErrorText(99999), unknown);
    }
    QelResources::SetLanguage(QelResources::kFrench);
    EXPECT_EQ(ErrorText(5), "Acc\xE8s refus\xE9.");
    EXPECT_EQ(ErrorText(7777), "Erreur Windows : 7777");
    QelResources::SetLanguage(QelResources::kGerman);
    EXPECT_EQ(ErrorText(7777), "Windows-Fehler: 7777");
    QelResources::SetLanguage(0);
}

// Sets (or, with null, unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(QelResources, TheLanguageSettingComesBeforeTheLocale) {
    TempDir dir;
    const std::string registry = (dir.Path() / "registry.sqlite3").string();
    {
        const ScopedEnv file("QEL_REGISTRY", registry.c_str());
        const ScopedEnv language("QEL_LANGUAGE", nullptr);
        const ScopedEnv locale("LC_ALL", "fr_FR.UTF-8");
        QelRegistryDatabase::Reset();
        ASSERT_TRUE(QelSettings::SetText("Language", "2055"));
        QelResources::SetLanguage(0);
        EXPECT_EQ(QelResources::CurrentLanguage(), QelResources::kGerman);  // the stored setting
        {
            const ScopedEnv fromEnvironment("QEL_LANGUAGE", "fr");
            EXPECT_EQ(QelResources::CurrentLanguage(), QelResources::kFrench);  // the environment wins
        }
        ASSERT_TRUE(QelSettings::SetText("Language", ""));
        QelResources::SetLanguage(0);
        EXPECT_EQ(QelResources::CurrentLanguage(), QelResources::kFrench);  // the locale
        {
            const ScopedEnv german("LC_ALL", "de_CH.UTF-8");
            EXPECT_EQ(QelResources::CurrentLanguage(), QelResources::kGerman);
        }
    }
    QelRegistryDatabase::Reset();
    QelResources::SetLanguage(0);
}

}  // namespace
