#pragma once
// The library's resources: string tables in French (1036) and German (2055), dialog templates
// and icons, compiled in from resources/.
//
// The language is, in this order: the one set with SetLanguage; the setting "Language" (the
// environment variable QEL_LANGUAGE, else the value stored in the settings, read once through
// the source that the settings install at start-up); then LC_ALL, LC_MESSAGES and LANG. A value
// of 2055 or starting with "de" gives German, any other non-empty value French.

#include <string_view>

#include "foundation/Chaine.h"

namespace QelResources {

constexpr int kFrench = 1036;
constexpr int kGerman = 2055;

int CurrentLanguage();
// 0 goes back to the automatic choice (and reads the stored setting again). Any other value
// than kGerman means French.
void SetLanguage(int language);

// The stored "Language" setting, as text. The settings of the operating-system layer install
// theirs when they are linked in; until then only the environment and the locale count.
using StoredLanguageSource = Chaine (*)();
void SetStoredLanguageSource(StoredLanguageSource source);

// The text of string `id` in the current language (or the one given); empty when missing.
Chaine String(unsigned id);
Chaine String(unsigned id, int language);

// An embedded data file by its path below resources/ ("dialogs/28020.dlg"); empty if missing.
std::string_view Data(std::string_view path);

}  // namespace QelResources
