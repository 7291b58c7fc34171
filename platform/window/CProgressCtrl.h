#pragma once
// A progress bar: a range and a position within it (clamped).

#include "platform/window/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    Kind GetKind() const override { return Kind::kProgress; }

    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position);  // the previous position
    int GetPos() const { return m_pos; }

protected:
    void TakeStateFrom(CWnd& templateObject) override;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
