#pragma once
// The style bits of windows and controls, as dialog templates name them. Our own bit values:
// nothing outside the framework stores them.

#include "platform/window/WinTypes.h"

namespace Style {

// Any window.
constexpr DWORD kVisible = 1u << 0;
constexpr DWORD kDisabled = 1u << 1;
constexpr DWORD kTabStop = 1u << 2;
constexpr DWORD kBorder = 1u << 3;
constexpr DWORD kVScroll = 1u << 4;
constexpr DWORD kHScroll = 1u << 5;
// Dialogs.
constexpr DWORD kCaption = 1u << 6;
constexpr DWORD kSysMenu = 1u << 7;
constexpr DWORD kModalFrame = 1u << 8;
constexpr DWORD kCentre = 1u << 9;  // centred when created
// Static controls.
constexpr DWORD kIcon = 1u << 10;
constexpr DWORD kNoPrefix = 1u << 11;  // '&' shown as it stands
// A text too long for one line ends with "…" (end) or loses its middle (path), as data does.
constexpr DWORD kEndEllipsis = 1u << 24;
constexpr DWORD kPathEllipsis = 1u << 25;
// Edit controls.
constexpr DWORD kReadOnly = 1u << 12;
constexpr DWORD kPassword = 1u << 13;
constexpr DWORD kAutoHScroll = 1u << 14;
// Buttons.
constexpr DWORD kDefaultButton = 1u << 15;
constexpr DWORD kCheckBox = 1u << 16;
// Combo and list boxes.
constexpr DWORD kSorted = 1u << 17;
constexpr DWORD kDropDownList = 1u << 18;
constexpr DWORD kOwnerDrawFixed = 1u << 19;
constexpr DWORD kHasStrings = 1u << 20;
constexpr DWORD kNotify = 1u << 21;
constexpr DWORD kNoIntegralHeight = 1u << 22;
// Progress bars.
constexpr DWORD kSmooth = 1u << 23;

}  // namespace Style
