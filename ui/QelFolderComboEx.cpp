#include "ui/QelFolderComboEx.h"

QelFolderComboEx::QelFolderComboEx() = default;

QelFolderComboEx::~QelFolderComboEx() = default;

void QelFolderComboEx::OnSelectionSet() {
    NotifyOwner(CBN_SELCHANGE);
}
