#include "platform/window/CEdit.h"

#include "platform/window/WindowStyle.h"

bool CEdit::SetReadOnly(bool readOnly) {
    ModifyStyle(readOnly ? 0 : Style::kReadOnly, readOnly ? Style::kReadOnly : 0);
    return true;
}

bool CEdit::IsReadOnly() const {
    return (GetStyle() & Style::kReadOnly) != 0;
}

bool CEdit::IsPassword() const {
    return (GetStyle() & Style::kPassword) != 0;
}
