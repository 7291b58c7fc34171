#pragma once
// The copy engine keeps one open per file of a folder, so the layer raises the soft limit of
// open files to the hard limit once, at its first use. When files still run out, opens fail
// with ERROR_TOO_MANY_OPEN_FILES (4).

namespace QelOpenFileLimit {

// Raises the limit on the first call; later calls do nothing. Thread-safe.
void RaiseOnce() noexcept;
// The soft limit now in force.
long Current() noexcept;

}  // namespace QelOpenFileLimit
