#include "apps/samples/SampleFolders.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/qeldico/DDicoWriter.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "outside/rizar32/CCryptPassword.h"
#include "platform/QelFile.h"
#include "platform/QelPathOnDisk.h"

namespace SampleFolders {

namespace {

struct Definition {
    const char* directory;
    const char* raisonSociale;  // Windows-1252
    const char* password;
    const char* country;
    int exercices;
    int firstYear;
    int backupDaysAgo;  // < 0: never backed up
    int closeDaysAgo;
    bool demo;
};

// Company names in the family's code page.
constexpr Definition kDefinitions[] = {
    {"Martin", "Boulangerie Martin & Fils", "", "FR", 3, 2022, 2, 5, false},
    {"Dupont", "Garage Dupont SARL", "dupont", "FR", 2, 2023, 40, 1, false},
    {"Mueller", "M\xFCller Holzbau AG", "holz", "CH", 4, 2021, -1, 3, false},
    {"Lefebvre", "Cabinet Lefebvre", "", "FR", 1, 2024, -1, 10, false},
};
constexpr Definition kDemo = {"Demo", "Soci\xE9t\xE9 de d\xE9monstration", "", "FR", 2, 2023, -1, 0, true};

bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The local date and time `days` days ago.
void DaysAgo(int days, sDate& date, sTime& time) {
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    date.day = static_cast<std::uint8_t>(local.tm_mday);
    date.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    date.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    time = sTime{};
    time.hour = static_cast<std::uint8_t>(local.tm_hour);
    time.minute = static_cast<std::uint8_t>(local.tm_min);
    time.second = static_cast<std::uint8_t>(local.tm_sec);
}

bool WriteFile(const Chaine& path, const std::string& bytes) {
    QelFile file;
    return file.Open(path, QelFile::GenericWrite, QelFile::ShareRead, QelFile::Disposition::CreateAlways) &&
           file.Write(bytes.data(), bytes.size()) && file.Close();
}

// Some bytes that look like an application's records: the same for the same seed.
std::string DataBytes(unsigned seed, std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

bool AddExercice(QelFolder& folder, const Definition& def, int n, std::string* error) {
    Chaine folderDir;
    folder.GetFolderDirPath(folderDir);
    const Chaine dir = QelPath::Join(folderDir, Chaine(kShortName) + "." + Chaine::FromInt(n));
    if (WriteDictionary(dir).IsEmpty()) {
        return Fail(error, "cannot write the dictionary in " + dir.ToUtf8());
    }
    const unsigned seed = static_cast<unsigned>(n) * 31u + static_cast<unsigned>(std::strlen(def.directory));
    const Chaine models = QelPath::Join(dir, "Modeles");
    if (!WriteFile(QelPath::Join(dir, "Ecritures.dat"), DataBytes(seed, 24 * 1024)) ||
        !RecurseCreateDirectory(models) ||
        !WriteFile(QelPath::Join(models, "Facture.txt"),
                   "Facture " + std::to_string(def.firstYear + n) + "\r\n")) {
        return Fail(error, "cannot write the data of " + dir.ToUtf8());
    }
    const Chaine name = Chaine::Format("Exercice %d", def.firstYear + n);
    if (folder.SetExerciceName(name, n) == 0) {
        return Fail(error, "cannot name fiscal year " + std::to_string(n));
    }
    return true;
}

bool WriteRecord(QelFolder& folder, const Definition& def, std::string* error) {
    sInfos record{};
    std::strncpy(record.raisonSociale, def.raisonSociale, sizeof record.raisonSociale - 1);
    std::memcpy(record.pays, def.country, std::min<std::size_t>(std::strlen(def.country), 2));
    if (const int status = folder.CreateInfos(&record); status != 0) {
        return Fail(error, "cannot write the company record (status " + std::to_string(status) + ")");
    }
    if (*def.password != '\0' && folder.SetPassword(CCryptPassword(def.password, def.raisonSociale)) == 0) {
        return Fail(error, "cannot set the password");
    }
    return true;
}


bool BuildOne(const Chaine& parent, const Definition& def, std::vector<Sample>& made, std::string* error) {
    const Chaine directory = QelPath::Join(parent, def.directory);
    if (QelPath::DirectoryExists(directory)) {
        return true;
    }
    Chaine descriptor;
    QelFolder::MakeIniPath(directory, kExtension, descriptor);
    QelFolder folder(descriptor);
    if (folder.Create(kShortName, 1, 0, 0, def.country) == 0) {
        return Fail(error, "cannot create " + descriptor.ToUtf8());
    }
    if (def.demo && !MarkDemoFolder(folder)) {
        return Fail(error, "cannot mark the demonstration folder");
    }
    if (!WriteRecord(folder, def, error)) {
        return false;
    }
    for (int n = 0; n < def.exercices; ++n) {
        if (!AddExercice(folder, def, n, error)) {
            return false;
        }
    }
    sDate date;
    sTime time;
    DaysAgo(def.closeDaysAgo + 1, date, time);
    folder.SetLastOpenDate(date, time);
    DaysAgo(def.closeDaysAgo, date, time);
    folder.SetLastCloseDate(date, time);
    if (def.backupDaysAgo >= 0) {
        DaysAgo(def.backupDaysAgo, date, time);
        folder.SetLastBackupDate(date, time);
    }
    made.push_back({descriptor, def.raisonSociale, def.password, def.exercices, def.demo});
    return true;
}

}  // namespace

Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName) {
    DDicoWriter writer(kDicoVersion);
    writer.AddTable("Ecritures");
    writer.AddField("Date", DDicoFormat::FieldType::Date, 4);
    writer.AddField("Libelle", DDicoFormat::FieldType::Text, 64);
    writer.AddField("Montant", DDicoFormat::FieldType::Decimal, 8);
    writer.AddTable("Comptes");
    writer.AddField("Numero", DDicoFormat::FieldType::Text, 12);
    writer.AddField("Intitule", DDicoFormat::FieldType::Text, 48);
    const Chaine path = QelPath::Join(directory, fileName);
    if (!RecurseCreateDirectory(directory) || !writer.Save(path)) {
        return Chaine();
    }
    return path;
}

std::vector<Sample> Build(const Chaine& directory, const Chaine& demoDirectory, std::string* error) {
    std::vector<Sample> made;
    const Chaine demoDir = demoDirectory.IsEmpty() ? directory : demoDirectory;
    if (!RecurseCreateDirectory(directory) || !RecurseCreateDirectory(demoDir)) {
        Fail(error, "cannot create " + directory.ToUtf8());
        return {};
    }
    for (const Definition& def : kDefinitions) {
        if (!BuildOne(directory, def, made, error)) {
            return {};
        }
    }
    if (!BuildOne(demoDir, kDemo, made, error)) {
        return {};
    }
    return made;
}

}  // namespace SampleFolders
