#pragma once
// The library's resources: string tables in French (1036) and German (2055), dialog templates
// and icons, compiled in from resources/.
//
// The language is, in this order: the one set with SetLanguage, the setting QEL_LANGUAGE
// (1036/2055 or fr/de), then LC_ALL, LC_MESSAGES and LANG: a value starting with "de" gives
// German, anything else French.

#include <string_view>

#include "foundation/Chaine.h"

namespace QelResources {

constexpr int kFrench = 1036;
constexpr int kGerman = 2055;

int CurrentLanguage();
// 0 goes back to the automatic choice. Any other value than kGerman means French.
void SetLanguage(int language);

// The text of string `id` in the current language (or the one given); empty when missing.
Chaine String(unsigned id);
Chaine String(unsigned id, int language);

// An embedded data file by its path below resources/ ("dialogs/28020.dlg"); empty if missing.
std::string_view Data(std::string_view path);

}  // namespace QelResources
