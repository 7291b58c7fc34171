#pragma once
// A font: face name, size in tenths of a point, weight and italic. A value object that the
// backends map onto the desktop's fonts (a face that does not exist falls back to a similar one).

#include "foundation/Chaine.h"

struct LOGFONT {
    Chaine face;           // "Arial", "MS Sans Serif"
    int pointTenths = 80;  // 160 = 16 points
    int weight = 400;      // FW_NORMAL, FW_BOLD
    bool italic = false;
    friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};

class CFont {
public:
    CFont() = default;

    bool CreatePointFont(int pointTenths, const char* face);
    bool CreateFontIndirect(const LOGFONT& font);
    // False for a font not created (or deleted).
    bool GetLogFont(LOGFONT* out) const;
    bool IsCreated() const { return m_created; }
    void DeleteObject();

    // The desktop's default user-interface font (the stock DEFAULT_GUI_FONT).
    static CFont* DefaultGui();

    const LOGFONT& Spec() const { return m_spec; }

private:
    LOGFONT m_spec;
    bool m_created = false;
};
