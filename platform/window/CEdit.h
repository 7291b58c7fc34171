#pragma once
// An edit field; read-only and password (masked) styles come from the template or SetReadOnly.

#include "platform/window/CWnd.h"

class CEdit : public CWnd {
public:
    Kind GetKind() const override { return Kind::kEdit; }
    bool SetReadOnly(bool readOnly = true);
    bool IsReadOnly() const;
    bool IsPassword() const;
};
