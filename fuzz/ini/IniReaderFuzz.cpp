// Any bytes as an INI file: reading never crashes, the text written back is the text read, and
// a series of edits lands where a fresh read of the written text finds it.

#include <fuzzer/FuzzedDataProvider.h>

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

// A section, key or line name of the kind the file layer lets through.
std::string Name(FuzzedDataProvider& in) {
    static constexpr std::string_view kAlphabet = "abAB09 ._\xE9\xC9";
    std::string name;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, 6); n > 0; --n) {
        name += kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, kAlphabet.size() - 1)];
    }
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string("x") : name.substr(first, last - first + 1);
}

// A value: any bytes but line breaks.
std::string Value(FuzzedDataProvider& in) {
    std::string value = in.ConsumeRandomLengthString(16);
    for (char& c : value) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return value;
}

// What a read gives back for a written value: trimmed, one pair of outer quotes removed.
std::string AsRead(std::string_view v) {
    const auto first = v.find_first_not_of(" \t\v");
    if (first == std::string_view::npos) {
        return {};
    }
    v = v.substr(first, v.find_last_not_of(" \t\v") - first + 1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string original = in.ConsumeRandomLengthString(size);
    QelIniText ini = QelIniText::Parse(original);
    Require(ini.Serialize() == original);
    for (const std::string& section : ini.SectionNames()) {
        Require(ini.HasSection(section));
        for (const std::string& key : ini.KeyNames(section)) {
            Require(ini.Value(section, key).has_value());
        }
        ini.LinesOf(section);
    }

    const QelIniText before = ini;
    while (in.remaining_bytes() > 0) {
        const std::string section = Name(in);
        const std::string key = Name(in);
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0: {
                const std::string value = Value(in);
                ini.SetValue(section, key, value);
                Require(QelIniText::Parse(ini.Serialize()).Value(section, key) == AsRead(value));
                break;
            }
            case 1:
                ini.DeleteKey(section, key);
                Require(!QelIniText::Parse(ini.Serialize()).Value(section, key).has_value());
                break;
            case 2:
                ini.DeleteSection(section);
                Require(!QelIniText::Parse(ini.Serialize()).HasSection(section));
                break;
            case 3:
                ini.EmptySection(section);
                Require(QelIniText::Parse(ini.Serialize()).KeyNames(section).empty());
                break;
            case 4: {
                ini.AddLine(section, key);
                const auto lines = QelIniText::Parse(ini.Serialize()).LinesOf(section);
                Require(!lines.empty());
                break;
            }
            case 5:
                ini.RemoveLine(section, key);
                break;
            case 6:
                ini.CopySection(before, section, key);
                Require(QelIniText::Parse(ini.Serialize()).HasSection(key) || !before.HasSection(section));
                break;
            default:
                ini.CopySection(ini, section, key);
                break;
        }
    }
    return 0;
}
