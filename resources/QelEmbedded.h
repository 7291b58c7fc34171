#pragma once
// The data files of resources/ as compiled into the library.

#include <cstddef>
#include <string_view>

struct QelEmbeddedFile {
    const char* path;  // relative to resources/, e.g. "strings/1036.txt"
    const unsigned char* data;
    std::size_t size;
};

// Every embedded file, sorted by path, ending with an entry whose path is null.
const QelEmbeddedFile* QelEmbeddedFiles();

// The contents of one embedded file, or an empty view when there is none of that path.
std::string_view QelEmbeddedData(std::string_view path);
