// Prints the foundation of the library at work.
#include <cstdio>

#include "foundation/Chaine.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"

int main() {
    const Chaine path = "C:\\Dossiers\\Soci\xE9t\xE9 Alpha\\Alpha.qel";
    std::printf("Descriptor:      %s\n", path.ToUtf8().c_str());
    std::printf("  directory:     %s\n", QelPath::ParentDirectory(path).ToUtf8().c_str());
    std::printf("  name:          %s\n", QelPath::FileName(path).ToUtf8().c_str());
    std::printf("  extension:     %s\n", QelPath::Extension(path).ToUtf8().c_str());
    std::printf("Same ignoring case: %s\n", Chaine("SOCI\xC9T\xC9").EqualsNoCase("soci\xE9t\xE9") ? "yes" : "no");
    std::printf("Sanitised name:  %s\n", QelPath::SanitizeFileName("Soci\xE9t\xE9 A/B\r\n", false).ToUtf8().c_str());
    for (int lang : {QelResources::kFrench, QelResources::kGerman}) {
        std::printf("String 64012 (%d): %s\n", lang, Chaine::Format(QelResources::String(64012, lang), 5).ToUtf8().c_str());
    }
    return 0;
}
