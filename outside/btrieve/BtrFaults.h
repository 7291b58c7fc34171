#pragma once
// A test seam in the record engine's page writes: a hook set here is asked before every page
// write (and its flush) what happens to it, to show that a full disk or a crash at any write
// leaves a file that reads as before or after the operation.

#include <functional>

enum class BtrFault {
    None,       // the write happens
    DiskFull,   // the write fails as on a full disk; the operation stops with status 18
    Crash,      // the process "dies" before the write: nothing more reaches the file
    TornCrash,  // only the first 512 bytes of the page reach the file, then as Crash
};

// `hook` receives the index of the write since it was set (0, 1, ...); an empty hook removes it.
void SetBtrFaultHook(std::function<BtrFault(int write)> hook);

// The engine's side: the fault for the next write.
BtrFault NextBtrFault();
