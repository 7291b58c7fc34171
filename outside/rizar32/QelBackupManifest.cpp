#include "outside/rizar32/QelBackupManifest.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "outside/rizar32/CQelKey.h"
#include "outside/rizar32/QelIniText.h"

namespace {

constexpr const char* kSection = "Backup";

// One line of the manifest: line breaks in values become spaces so the INI stays one key a line.
void PutKey(std::string& out, const char* key, std::string value) {
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}

// A whole decimal number, else -1.
long Number(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return text.empty() || *end != '\0' ? -1 : value;
}

}  // namespace

std::string QelBackupManifest::Serialize() const {
    std::string out = std::string("[") + kSection + "]\r\n";
    PutKey(out, "Format", "1");
    PutKey(out, "RaisonSociale", raisSoc.Str());
    PutKey(out, "MainFile", mainFile.Str());
    PutKey(out, "Application", application.Str());
    PutKey(out, "Exercice", std::to_string(exercice));
    PutKey(out, "Demo", demo ? "1" : "0");
    PutKey(out, "QelKey", CQelKey(qelKey).GetText().Str());
    PutKey(out, "Date", date);
    return out;
}

QelBackupManifest QelBackupManifest::Parse(std::string_view bytes) {
    const QelIniText ini = QelIniText::Parse(bytes);
    const auto value = [&ini](const char* key) { return ini.Value(kSection, key).value_or(""); };
    QelBackupManifest manifest;
    manifest.raisSoc = Chaine(value("RaisonSociale"));
    manifest.mainFile = Chaine(value("MainFile"));
    manifest.application = Chaine(value("Application"));
    manifest.exercice = Number(value("Exercice"));
    manifest.demo = value("Demo") == "1";
    manifest.qelKey = CQelKey(Chaine(value("QelKey"))).GetValue();
    manifest.date = value("Date");
    return manifest;
}

std::string QelBackupManifest::LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Chaine::Format("%02d/%02d/%04d - %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                          local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec)
        .Str();
}
