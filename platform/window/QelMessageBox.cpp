#include "platform/window/QelMessageBox.h"

#include "foundation/QelAppVariables.h"
#include "foundation/QelResources.h"
#include "platform/window/WindowBackend.h"

int QelMessageBox(const Chaine& text, UINT type, CWnd* owner, const Chaine& caption) {
    return WindowBackend::Current().MessageBox(text, caption.IsEmpty() ? QelAppVariables::Name() : caption,
                                               type, owner);
}

int QelMessageBox(UINT id, UINT type, CWnd* owner) {
    return QelMessageBox(QelResources::String(id), type, owner);
}

void MessageBeep(UINT type) {
    WindowBackend::Current().Beep(type);
}
