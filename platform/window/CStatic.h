#pragma once
// A static control: a text, or an icon (style Style::kIcon).

#include "platform/window/CWnd.h"
#include "platform/window/QelIcon.h"

class CStatic : public CWnd {
public:
    Kind GetKind() const override { return Kind::kStatic; }
    // The previous icon.
    QelIcon SetIcon(const QelIcon& icon);
    const QelIcon& GetIcon() const { return m_icon; }

protected:
    void TakeStateFrom(CWnd& templateObject) override;

private:
    QelIcon m_icon;
};
