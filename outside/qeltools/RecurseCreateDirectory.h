#pragma once
// Creates a directory (a family path) with every missing parent. Existing components are found
// ignoring case. New directories get the default permissions (0777 less the umask): security
// attributes have no meaning here and are ignored. True when the directory exists afterwards;
// false for an empty path or when a component is a file or cannot be created.

bool RecurseCreateDirectory(const char* path, const void* securityAttributes = nullptr);
