#pragma once
// File tests and the safe move of the utility library. Paths are family paths (Windows-1252,
// names ignoring case on disk).

// Non-zero for an existing file or directory.
int IsFileExist(const char* path);
// Non-zero for an existing directory.
int IsDirectory(const char* path);

// Moves a file or a directory, with the flags of the Windows file move: 1 replaces an existing
// file, 2 allows a copy across file systems (files only; the copy is written under a temporary
// name, flushed and renamed into place before the source is deleted). Non-zero on success;
// otherwise the platform's last error tells why (2, 3, 5, 17, 183, ...).
int SafeMoveFileEx(const char* from, const char* to, unsigned int flags);
