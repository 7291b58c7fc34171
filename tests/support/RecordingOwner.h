#pragma once
// A window that owns controls in a test and records the notifications they send it.

#include <vector>

#include "platform/window/CWnd.h"

struct RecordingOwner : CWnd {
    struct Note {
        UINT id, code;
        friend bool operator==(const Note&, const Note&) = default;
    };
    std::vector<Note> notes;
    bool OnCommand(UINT id, UINT code, CWnd*) override {
        notes.push_back({id, code});
        return true;
    }
};
