#include "folder/builder/QelFolderBuilder.h"

#include <algorithm>
#include <cstring>

#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolderParams.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/qeldico/DDicoWriter.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "outside/rizar32/CCryptPassword.h"

namespace {

// Copies at most `room` bytes of `text` into a zeroed field.
void CopyField(char* field, std::size_t room, const Chaine& text) {
    std::memcpy(field, text.c_str(), std::min(static_cast<std::size_t>(text.GetLength()), room));
}

}  // namespace

void QelFolderBuilder::EntriesLayout(DDicoWriter& dictionary) {
    dictionary.AddTable("Ecritures");
    dictionary.AddField("Date", DDicoFormat::FieldType::Date, 4);
    dictionary.AddField("Libelle", DDicoFormat::FieldType::Text, 64);
    dictionary.AddField("Montant", DDicoFormat::FieldType::Decimal, 8);
}

QelFolderBuilder::QelFolderBuilder(const Chaine& descriptor, DictionaryLayout layout)
    : m_folder(descriptor), m_layout(layout) {}

bool QelFolderBuilder::Fail(Failure failure, const Chaine& path, int status) {
    if (m_failure == Failure::None) {
        m_failure = failure;
        m_failedPath = path;
        m_failedStatus = status;
    }
    return false;
}

bool QelFolderBuilder::Build(const QelNewFolder& spec) {
    if (!CreateDescriptor(spec)) {
        return false;
    }
    if (!spec.raisonSociale.IsEmpty() && !WriteCompany(spec.raisonSociale, spec.country, spec.password)) {
        return false;
    }
    for (const QelNewExercice& exercice : spec.exercices) {
        if (!AddExercice(spec.application, exercice)) {
            return false;
        }
    }
    return true;
}

bool QelFolderBuilder::CreateDescriptor(const QelNewFolder& spec) {
    if (m_folder.Create(spec.application, spec.major, spec.minor, spec.key, spec.country) == 0) {
        return Fail(Failure::Descriptor, m_folder.GetIniPath(), m_folder.GetLastError());
    }
    if (spec.demo && !MarkDemoFolder(m_folder)) {
        return Fail(Failure::Demo, m_folder.GetIniPath());
    }
    return true;
}

bool QelFolderBuilder::WriteCompany(const Chaine& raisonSociale, const Chaine& country,
                                    const Chaine& password) {
    sInfos record{};
    CopyField(record.raisonSociale, sizeof record.raisonSociale - 1, raisonSociale);
    CopyField(record.pays, sizeof record.pays - 1, country);
    if (const int status = m_folder.CreateInfos(&record); status != 0) {
        return Fail(Failure::Record, m_folder.GetIniPath(), status);
    }
    if (!password.IsEmpty() && m_folder.SetPassword(CCryptPassword(password, raisonSociale)) == 0) {
        return Fail(Failure::Password, m_folder.GetIniPath(), m_folder.GetLastError());
    }
    return true;
}

bool QelFolderBuilder::AddExercice(const Chaine& application, const QelNewExercice& exercice) {
    Chaine folderDir;
    m_folder.GetFolderDirPath(folderDir);
    const Chaine name = exercice.directoryName.IsEmpty()
                            ? application + "." + Chaine::FromInt(exercice.number)
                            : exercice.directoryName;
    const Chaine directory = QelPath::Join(folderDir, name);
    if (!RecurseCreateDirectory(directory)) {
        return Fail(Failure::Directory, directory);
    }
    if (exercice.dictionary) {
        const Chaine dictionary =
            exercice.dictionaryName.IsEmpty() ? application + ".dic" : exercice.dictionaryName;
        if (WriteDictionary(directory, dictionary, exercice.dictionaryVersion, m_layout).IsEmpty()) {
            return Fail(Failure::Dictionary, directory);
        }
    }
    if (!exercice.name.IsEmpty() && m_folder.SetExerciceName(exercice.name, exercice.number) == 0) {
        return Fail(Failure::ExerciceName, directory, m_folder.GetLastError());
    }
    return true;
}

bool QelFolderBuilder::WriteDates(const QelFolderDates& dates) {
    const std::pair<const char*, const QelFolderDates::Stamp*> keys[] = {
        {"LastOpen", &dates.lastOpen}, {"LastClose", &dates.lastClose}, {"LastBackup", &dates.lastBackup}};
    const QelDescriptorWrite params(m_folder);
    bool written = true;
    for (const auto& [key, stamp] : keys) {
        if (!stamp->date.IsZero()) {
            written = params->WritePrivateProfileStringA(
                          "General", key, QelFolder::DateValue(stamp->date, stamp->time)) != 0 &&
                      written;
        }
    }
    if (!params.Commit() || !written) {
        return Fail(Failure::Dates, m_folder.GetIniPath());
    }
    return true;
}

std::string QelFolderBuilder::Error() const {
    const std::string path = m_failedPath.ToUtf8();
    const std::string status = " (status " + std::to_string(m_failedStatus) + ")";
    switch (m_failure) {
        case Failure::None:
            return std::string();
        case Failure::Descriptor:
            return "cannot create " + path + status;
        case Failure::Demo:
            return "cannot mark " + path + " as a demonstration folder";
        case Failure::Record:
            return "cannot write the company record of " + path + status;
        case Failure::Password:
            return "cannot set the password of " + path + status;
        case Failure::Directory:
            return "cannot create " + path;
        case Failure::Dictionary:
            return "cannot write the dictionary of " + path;
        case Failure::ExerciceName:
            return "cannot name the fiscal year " + path + status;
        case Failure::Dates:
            return "cannot write the dates of " + path;
    }
    return std::string();
}

Chaine QelFolderBuilder::WriteDictionary(const Chaine& directory, const Chaine& fileName,
                                         std::uint32_t version, DictionaryLayout layout) {
    DDicoWriter writer(version);
    layout(writer);
    const Chaine path = QelPath::Join(directory, fileName);
    if (!RecurseCreateDirectory(directory) || !writer.Save(path)) {
        return Chaine();
    }
    return path;
}
