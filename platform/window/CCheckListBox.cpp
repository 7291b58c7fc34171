#include "platform/window/CCheckListBox.h"

int CCheckListBox::GetCheck(int index) const {
    const ListItem* item = Items().At(index);
    return item != nullptr ? item->check : LB_ERR;
}

void CCheckListBox::SetCheck(int index, int state) {
    if (ListItem* item = MutableItems().At(index)) {
        item->check = state;
        Changed(Change::kChecks);
    }
}

void CCheckListBox::UserSetCheck(int index, int state) {
    if (Items().At(index) == nullptr) {
        return;
    }
    SetCheck(index, state);
    NotifyOwner(CLBN_CHKCHANGE);
}
