#pragma once
// QelComboBoxEx: the family's extended combo box, on the platform's one.

#include "platform/window/CComboBoxEx.h"

class QelComboBoxEx : public CComboBoxEx {
public:
    QelComboBoxEx() = default;
};
