#pragma once
// Path rules of the family. The separators "\", "/" and ":" each end a directory part, and a
// directory part keeps its trailing separator. The pure string rules follow Windows forms
// (C:\Data, \\server\share); on this platform a path starting with "/" is also absolute and "/"
// alone is a bare root. The questions that need the disk or the process (FileExists,
// DirectoryExists, Exists, ExpandEnvironment, ExecutablePath) are the operating-system layer's:
// platform/QelPathOnDisk.h.

#include "foundation/Chaine.h"

namespace QelPath {

bool IsSeparator(char c) noexcept;  // "\", "/" or ":"

Chaine DirectoryPart(const Chaine& path);          // "C:\Data\File.qel" -> "C:\Data\"
int DirectoryLength(const Chaine& path) noexcept;  // of DirectoryPart, without making it
// A path as this platform's users read it: every "\" shown as "/".
Chaine ForDisplay(const Chaine& path);
Chaine ParentDirectory(
    const Chaine& path);               // "C:\Data\File.qel" -> "C:\Data"; a bare root keeps its separator
Chaine FileName(const Chaine& path);   // "C:\Data\File.qel" -> "File.qel"; empty for a bare root
Chaine Extension(const Chaine& path);  // "qel"; empty when the file name has no dot
Chaine FileTitle(const Chaine& path);  // "File"; empty for a bare root

// A drive with its colon (with or without a separator), a single leading separator, or a
// network share (\\server\share with or without a final separator).
bool IsBareRoot(const Chaine& path);
// At least two bytes, and a leading "\\" or a drive "X:\"; on this platform also a leading "/".
bool IsAbsolute(const Chaine& path);
// The root of an absolute path: "C:\", "\\server\share\" or "/"; empty for a relative path.
Chaine Root(const Chaine& path);

// a + b with one "\" between them (none when a is empty; one of two separators dropped).
Chaine Join(const Chaine& a, const Chaine& b);
// a combined with b in place: empty b leaves a, absolute b replaces it, "\x" goes to a's root,
// anything else is joined; then "." components are dropped and ".." removes the one before it.
void Combine(Chaine& a, const Chaine& b);
// Drops "." components and resolves ".." against the component before it (a ".." with nothing
// before it is dropped); a bare root is left as it is.
Chaine Normalize(const Chaine& path);

// Non-empty, and the file-name part holds none of \ / : * ? " < > |
bool IsValidFilePath(const Chaine& path);

// Whether Windows takes `name` as the name of a new file or directory: not empty, none of
// \ / : * ? " < > | nor a control character, and not ending with a dot or a space (Windows strips
// those and would reach another name; "." and ".." end with a dot). Application short names and
// extensions are such plain names too.
bool IsCreatableName(const Chaine& name);

// File systems here have no short names: the short form is the path itself.
Chaine ShortForm(const Chaine& path);

// A file or directory name made from a text: control bytes, line ends and the characters
// < > : " / \ | ? * removed, spaces and dots trimmed. With the device-name rule, CON, PRN, AUX,
// NUL, COM1-9 and LPT1-9 get an underscore appended and an empty result becomes "_".
Chaine SanitizeFileName(const Chaine& text, bool deviceNames);

}  // namespace QelPath
