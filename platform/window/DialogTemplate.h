#pragma once
// A dialog template: the dialog's size, font, style and title, and its controls by id with their
// positions in dialog units, read from resources/dialogs/<id>.dlg (the format is described in
// resources/dialogs/README.md). Texts are held per language; Text() gives the current one.

#include <optional>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"
#include "platform/window/CWnd.h"
#include "platform/window/WinTypes.h"

// A text in French and in German (the German one falls back to the French when not given).
struct DialogText {
    Chaine french;
    Chaine german;
    bool hasGerman = false;
    Chaine Text() const;  // in the current resource language
    Chaine Text(int language) const;
};

struct DialogItem {
    CWnd::Kind kind = CWnd::Kind::kStatic;
    int id = -1;  // -1 for labels that nobody addresses
    CRect rect;   // dialog units
    DWORD style = 0;
    DialogText text;
    UINT icon = 0;  // icon resource of an icon static
};

struct DialogTemplate {
    UINT id = 0;
    CSize size;  // dialog units
    Chaine fontFace = "MS Sans Serif";
    int fontPoints = 8;
    DWORD style = 0;
    DialogText title;
    std::vector<DialogItem> items;

    const DialogItem* Find(int itemId) const;

    // Parses template text; on a bad line, nullopt and *error names the line and the fault.
    static std::optional<DialogTemplate> Parse(std::string_view text, Chaine* error = nullptr);
    // The embedded template "dialogs/<id>.dlg", parsed; nullopt when missing or bad.
    static std::optional<DialogTemplate> Load(UINT id, Chaine* error = nullptr);
};
