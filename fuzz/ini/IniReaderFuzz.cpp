// Any bytes as an INI file: reading never crashes, the text written back is the text read, and
// edits land where a fresh read finds them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "outside/rizar32/QelIniText.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QelIniText ini = QelIniText::Parse(bytes);
    Require(ini.Serialize() == bytes);

    const auto names = ini.SectionNames();
    for (const std::string& section : names) {
        Require(ini.HasSection(section));
        for (const std::string& key : ini.KeyNames(section)) {
            Require(ini.Value(section, key).has_value());
        }
        ini.LinesOf(section);
    }

    // Edits on a section of the file (when it has one) and on a section of our own.
    const std::string section = names.empty() ? std::string("Fz") : names.front();
    QelIniText edited = ini;
    edited.SetValue(section, "QelKey", "0123456789ABCDEF");
    edited.AddLine(section, "line.dat");
    edited.SetValue("Fz", "k", "v");
    edited.CopySection(ini, section, "Copy");
    const QelIniText reread = QelIniText::Parse(edited.Serialize());
    Require(reread.Value(section, "QelKey") == std::string("0123456789ABCDEF"));
    Require(reread.Value("Fz", "k") == std::string("v"));
    Require(reread.HasSection("Copy") == ini.HasSection(section));

    edited.RemoveLine(section, "line.dat");
    edited.DeleteKey(section, "QelKey");
    edited.EmptySection("Fz");
    Require(!edited.Value("Fz", "k").has_value());
    edited.DeleteSection("Copy");
    Require(!edited.HasSection("Copy"));
    return 0;
}
