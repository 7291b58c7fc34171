#include "support/TestFolders.h"

#include <algorithm>
#include <cstring>

#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/qeldico/DDicoWriter.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "outside/rizar32/CCryptPassword.h"

namespace TestFolders {

namespace {

bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

// A record as an application writes it for a new company: its name and country, the rest zero.
sInfos NewRecord(const FolderSpec& spec) {
    sInfos record{};
    std::memcpy(record.raisonSociale, spec.raisonSociale.c_str(),
                std::min<std::size_t>(static_cast<std::size_t>(spec.raisonSociale.GetLength()),
                                      sizeof record.raisonSociale - 1));
    std::memcpy(record.pays, spec.country.c_str(),
                std::min<std::size_t>(static_cast<std::size_t>(spec.country.GetLength()), 2));
    return record;
}

bool WriteRecord(QelFolder& folder, const FolderSpec& spec, std::string* error) {
    const sInfos record = NewRecord(spec);
    if (const int status = folder.CreateInfos(&record); status != 0) {
        return Fail(error, "CreateInfos gave status " + std::to_string(status));
    }
    if (!spec.password.IsEmpty() &&
        folder.SetPassword(CCryptPassword(spec.password, spec.raisonSociale)) == 0) {
        return Fail(error, "SetPassword failed with " + std::to_string(folder.GetLastError()));
    }
    return true;
}

}  // namespace

Chaine Slashes(Chaine path) {
    path.Replace('\\', '/');
    return path;
}

Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName, std::uint32_t version) {
    DDicoWriter writer(version);
    writer.AddTable("Ecritures");
    writer.AddField("Date", DDicoFormat::FieldType::Date, 4);
    writer.AddField("Libelle", DDicoFormat::FieldType::Text, 64);
    writer.AddField("Montant", DDicoFormat::FieldType::Decimal, 8);
    const Chaine path = QelPath::Join(directory, fileName);
    if (!RecurseCreateDirectory(directory) || !writer.Save(path)) {
        return Chaine();
    }
    return path;
}

bool AddExercice(const Chaine& descriptor, const Chaine& application, const ExerciceSpec& exercice,
                 std::string* error) {
    QelFolder folder(descriptor);
    Chaine folderDir;
    folder.GetFolderDirPath(folderDir);
    const Chaine name = exercice.directoryName.IsEmpty()
                            ? application + "." + Chaine::FromInt(exercice.number)
                            : exercice.directoryName;
    const Chaine directory = QelPath::Join(folderDir, name);
    if (!RecurseCreateDirectory(directory)) {
        return Fail(error, "cannot create " + directory.ToUtf8());
    }
    if (exercice.dictionary) {
        const Chaine dictionary =
            exercice.dictionaryName.IsEmpty() ? application + ".dic" : exercice.dictionaryName;
        if (WriteDictionary(directory, dictionary, exercice.dictionaryVersion).IsEmpty()) {
            return Fail(error, "cannot write the dictionary of " + directory.ToUtf8());
        }
    }
    if (!exercice.name.IsEmpty() && folder.SetExerciceName(exercice.name, exercice.number) == 0) {
        return Fail(error, "cannot name fiscal year " + std::to_string(exercice.number));
    }
    return true;
}

Chaine Build(const FolderSpec& spec, std::string* error) {
    Chaine descriptor;
    if (QelFolder::MakeIniPath(spec.directory, spec.extension, descriptor) == 0) {
        Fail(error, "no folder directory");
        return Chaine();
    }
    QelFolder folder(descriptor);
    if (folder.Create(spec.application, spec.major, spec.minor, spec.key, spec.country) == 0) {
        Fail(error, "Create failed for " + descriptor.ToUtf8());
        return Chaine();
    }
    if (spec.demo && !MarkDemoFolder(folder)) {
        Fail(error, "cannot mark the folder as a demonstration");
        return Chaine();
    }
    if (!spec.raisonSociale.IsEmpty() && !WriteRecord(folder, spec, error)) {
        return Chaine();
    }
    for (const ExerciceSpec& exercice : spec.exercices) {
        if (!AddExercice(descriptor, spec.application, exercice, error)) {
            return Chaine();
        }
    }
    return descriptor;
}

}  // namespace TestFolders
