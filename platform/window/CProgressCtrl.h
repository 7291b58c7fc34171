#pragma once
// A progress bar: a range and a position within it (clamped). A marquee bar moves on its own,
// for a step whose progress cannot be told; setting a position or a range ends it. The bar is
// drawn in the desktop's style or, once a gradient is set, filled with a colour gradient from left
// to right.

#include <optional>

#include "platform/window/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    Kind GetKind() const override { return Kind::kProgress; }

    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position);  // the previous position
    int GetPos() const { return m_pos; }
    void SetMarquee(bool on);
    bool IsMarquee() const { return m_marquee; }

    struct Gradient {
        COLORREF start;
        COLORREF end;
    };
    void SetGradient(Gradient gradient);
    const std::optional<Gradient>& GetGradient() const { return m_gradient; }

protected:
    void TakeStateFrom(CWnd& templateObject) override;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    bool m_marquee = false;
    std::optional<Gradient> m_gradient;
};
