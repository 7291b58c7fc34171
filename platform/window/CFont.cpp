#include "platform/window/CFont.h"

bool CFont::CreatePointFont(int pointTenths, const char* face) {
    return CreateFontIndirect(LOGFONT{face, pointTenths, 400, false});
}

bool CFont::CreateFontIndirect(const LOGFONT& font) {
    if (font.pointTenths <= 0) {
        return false;
    }
    m_spec = font;
    m_created = true;
    return true;
}

bool CFont::GetLogFont(LOGFONT* out) const {
    if (!m_created || out == nullptr) {
        return false;
    }
    *out = m_spec;
    return true;
}

void CFont::DeleteObject() {
    m_created = false;
    m_spec = LOGFONT();
}

CFont* CFont::DefaultGui() {
    // The desktop maps this face to its user-interface font.
    static CFont font = [] {
        CFont f;
        f.CreatePointFont(90, "Sans Serif");
        return f;
    }();
    return &font;
}
