/*
 * Builds a fixed set of accounting folders on disk from a small table. Build makes the parent
 * directories, then hands each entry to BuildOne, which has QelFolderBuilder write the folder and
 * its dates and then adds data files to each year. Samples already present are skipped, and the
 * first failure ends the run with an empty list. AccountingLayout is shared, so the folders'
 * dictionaries and the one from WriteDictionary get the same tables.
 */
#include "apps/samples/SampleFolders.h"

#include <cstring>
#include <ctime>
#include <string>

#include "folder/QelFolder.h"
#include "folder/builder/QelFolderBuilder.h"
#include "foundation/QelPath.h"
#include "outside/qeldico/DDicoWriter.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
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
// Kept out of the table because it goes to its own parent directory. In these texts a hex escape
// takes in every hex digit after it, so the next character must not be a digit or a letter from a
// to f.
constexpr Definition kDemo = {"Demo", "Soci\xE9t\xE9 de d\xE9monstration", "", "FR", 2, 2023, -1, 0, true};

bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The local date and time `days` days ago.
QelFolderDates::Stamp DaysAgo(int days) {
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    QelFolderDates::Stamp stamp{};
    stamp.date.day = static_cast<std::uint8_t>(local.tm_mday);
    // The tm structure counts months from 0 and years from 1900: June 2024 comes as 5 and 124 and
    // is stored as 6 and 2024.
    stamp.date.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    stamp.date.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    stamp.time.hour = static_cast<std::uint8_t>(local.tm_hour);
    stamp.time.minute = static_cast<std::uint8_t>(local.tm_min);
    stamp.time.second = static_cast<std::uint8_t>(local.tm_sec);
    return stamp;
}

bool WriteFile(const Chaine& path, const std::string& bytes) {
    QelFile file;
    // Close is part of the test, so an error that shows up only on closing also counts as a
    // failure.
    return file.Open(path, QelFile::GenericWrite, QelFile::ShareRead, QelFile::Disposition::CreateAlways) &&
           file.Write(bytes.data(), bytes.size()) && file.Close();
}

// Some bytes that look like an application's records: the same for the same seed.
std::string DataBytes(unsigned seed, std::size_t size) {
    std::string bytes(size, '\0');
    // Unsigned overflow wraps and is well defined, so a seed gives the same bytes on every run.
    // Each byte comes from bits 16 to 23, as the low bits of such a generator repeat quickly.
    unsigned state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The data an application keeps in fiscal year n besides its dictionary.
bool WriteData(const Chaine& dir, const Definition& def, int n, std::string* error) {
    // The year and the length of the directory name make the seed: Martin, year 1, gives 31 + 6 =
    // 37.
    const unsigned seed = static_cast<unsigned>(n) * 31u + static_cast<unsigned>(std::strlen(def.directory));
    const Chaine models = QelPath::Join(dir, "Modeles");
    if (!WriteFile(QelPath::Join(dir, "Ecritures.dat"), DataBytes(seed, 24 * 1024)) ||
        !RecurseCreateDirectory(models) ||
        !WriteFile(QelPath::Join(models, "Facture.txt"),
                   "Facture " + std::to_string(def.firstYear + n) + "\r\n")) {
        return Fail(error, "cannot write the data of " + dir.ToUtf8());
    }
    return true;
}

bool BuildOne(const Chaine& parent, const Definition& def, std::vector<Sample>& made, std::string* error) {
    const Chaine directory = QelPath::Join(parent, def.directory);
    // The directory's presence alone decides, and returning true without adding to made lets Build
    // go on with the next sample.
    if (QelPath::DirectoryExists(directory)) {
        return true;
    }
    Chaine descriptor;
    QelFolder::MakeIniPath(directory, kExtension, descriptor);
    QelFolderBuilder builder(descriptor, AccountingLayout);
    QelNewFolder folder;
    folder.application = kShortName;
    folder.raisonSociale = def.raisonSociale;
    folder.password = def.password;
    folder.country = def.country;
    folder.demo = def.demo;
    // Years are numbered from 0 and named by calendar year: Dupont gets 0 as Exercice 2023 and 1
    // as Exercice 2024.
    for (int n = 0; n < def.exercices; ++n) {
        folder.exercices.emplace_back(n, Chaine::Format("Exercice %d", def.firstYear + n));
        folder.exercices.back().WithDictionary(kDicoFileName, kDicoVersion);
    }
    QelFolderDates dates;
    dates.lastOpen = DaysAgo(def.closeDaysAgo + 1);
    dates.lastClose = DaysAgo(def.closeDaysAgo);
    if (def.backupDaysAgo >= 0) {
        dates.lastBackup = DaysAgo(def.backupDaysAgo);
    }
    if (!builder.Build(folder) || !builder.WriteDates(dates)) {
        return Fail(error, builder.Error());
    }
    Chaine folderDir;
    builder.Folder().GetFolderDirPath(folderDir);
    // Has to come after the builder has run: WriteData writes Ecritures.dat before it makes any
    // directory, so Alpha.0, Alpha.1 and so on must exist by now.
    for (int n = 0; n < def.exercices; ++n) {
        if (!WriteData(QelPath::Join(folderDir, Chaine(kShortName) + "." + Chaine::FromInt(n)), def, n,
                       error)) {
            return false;
        }
    }
    made.push_back({descriptor, def.raisonSociale, def.password, def.exercices, def.demo});
    return true;
}

}  // namespace

void AccountingLayout(DDicoWriter& dictionary) {
    QelFolderBuilder::EntriesLayout(dictionary);
    // AddField names no table, so the two fields must follow the AddTable they belong to.
    dictionary.AddTable("Comptes");
    dictionary.AddField("Numero", DDicoFormat::FieldType::Text, 12);
    dictionary.AddField("Intitule", DDicoFormat::FieldType::Text, 48);
}

Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName) {
    return QelFolderBuilder::WriteDictionary(directory, fileName, kDicoVersion, AccountingLayout);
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
            // Folders finished before the failure stay on disk although the list comes back empty;
            // a later call skips them.
            return {};
        }
    }
    if (!BuildOne(demoDir, kDemo, made, error)) {
        return {};
    }
    return made;
}

}  // namespace SampleFolders
