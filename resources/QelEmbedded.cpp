#include "resources/QelEmbedded.h"

#include <cstring>

std::string_view QelEmbeddedData(std::string_view path) {
    for (const QelEmbeddedFile* f = QelEmbeddedFiles(); f->path != nullptr; ++f) {
        if (path == f->path) {
            return {reinterpret_cast<const char*>(f->data), f->size};
        }
    }
    return {};
}
