#pragma once
// QelFolderBuilder: makes a new folder on disk as an application would, step by step: the
// descriptor (QelFolder::Create), the demonstration mark, the company record with its password,
// fiscal-year directories holding a data dictionary and their display names, the dates of use
// and backup. Every step checks that what it wrote reached the disk, and the first failure is
// kept: which step, the path it concerns, the status it gave.
//
//     QelFolderBuilder builder(descriptor);
//     QelNewFolder folder;
//     folder.application = "Alpha";
//     folder.raisonSociale = "Acme";
//     folder.exercices = {{0, "2010"}, 1};
//     if (!builder.Build(folder)) { ... builder.Error(), builder.FailedPath() ... }
//
// What the builder made is not taken away on failure: the caller knows what existed before.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/Chaine.h"
#include "foundation/sDate.h"
#include "foundation/sTime.h"

class DDicoWriter;

// One fiscal year: {2}, {0, "2010"}, QelNewExercice(1).WithoutDictionary(),
// QelNewExercice(2).InDirectory("Alpha.002").
struct QelNewExercice {
    QelNewExercice(int n = 0, Chaine displayName = Chaine())  // NOLINT(google-explicit-constructor)
        : number(n), name(std::move(displayName)) {}

    QelNewExercice& WithoutDictionary() {
        dictionary = false;
        return *this;
    }
    QelNewExercice& WithDictionary(Chaine fileName, std::uint32_t version = 100) {
        dictionary = true;
        dictionaryName = std::move(fileName);
        dictionaryVersion = version;
        return *this;
    }
    QelNewExercice& InDirectory(Chaine directory) {
        directoryName = std::move(directory);
        return *this;
    }

    int number;
    Chaine name;                            // display name in [Exercices]; empty: none (the default shows)
    bool dictionary = true;                 // a data dictionary inside makes the directory a fiscal year
    std::uint32_t dictionaryVersion = 100;  // shown as "1.00"
    Chaine dictionaryName;                  // file name of the dictionary; empty: <application>.dic
    Chaine directoryName;                   // empty: <application>.<number>
};

// What Build makes.
struct QelNewFolder {
    Chaine application;    // short name: "Application" and the fiscal-year prefix
    Chaine raisonSociale;  // empty: no company record (another application's record here is kept)
    Chaine password;       // empty: none
    Chaine country = "FR";
    std::vector<QelNewExercice> exercices;
    bool demo = false;  // "Demo" = 1
    unsigned short major = 1;
    unsigned short minor = 0;
    std::uint64_t key = 0;  // 0: a new key
};

// The dates of use and backup of a folder; a zero date is not written.
struct QelFolderDates {
    struct Stamp {
        sDate date;
        sTime time;
    };
    Stamp lastOpen;
    Stamp lastClose;
    Stamp lastBackup;
};

class QelFolderBuilder {
public:
    // Adds the tables of the dictionaries the builder writes to an empty dictionary.
    using DictionaryLayout = void (*)(DDicoWriter&);
    // The layout every fiscal year of the family holds at least: the entries table "Ecritures".
    static void EntriesLayout(DDicoWriter& dictionary);

    // The step that failed, in the order Build takes them.
    enum class Failure {
        None,
        Descriptor,    // QelFolder::Create
        Demo,          // the demonstration mark
        Record,        // the company record
        Password,      // the password of the record
        Directory,     // a fiscal-year directory
        Dictionary,    // the dictionary of a fiscal year
        ExerciceName,  // the display name of a fiscal year
        Dates,         // the dates of use and backup
    };

    explicit QelFolderBuilder(const Chaine& descriptor, DictionaryLayout layout = EntriesLayout);

    QelFolder& Folder() { return m_folder; }

    // The descriptor, the mark, the record (when raisonSociale is given) and the fiscal years, in
    // that order; stops at the first step that fails.
    bool Build(const QelNewFolder& spec);

    // The steps of Build, for callers that need to act between them; each false on failure.
    bool CreateDescriptor(const QelNewFolder& spec);
    // A record as an application writes it for a new company (its name, longer ones cut, and its
    // country, the rest zero), then the password enciphered with that name when one is given.
    bool WriteCompany(const Chaine& raisonSociale, const Chaine& country, const Chaine& password);
    // Its directory (made when missing), its dictionary, its display name.
    bool AddExercice(const Chaine& application, const QelNewExercice& exercice);
    // The given dates, in one write of the descriptor.
    bool WriteDates(const QelFolderDates& dates);

    // The first failure: the step, the path it concerns (the descriptor, or the fiscal year's
    // directory), the status it gave (the record engine's, or the folder's last error).
    Failure GetFailure() const { return m_failure; }
    const Chaine& FailedPath() const { return m_failedPath; }
    int FailedStatus() const { return m_failedStatus; }
    // The failure as a sentence, for logs and tests; empty when none.
    std::string Error() const;

    // Writes a dictionary of that version and layout as `fileName` into `directory` (made when
    // missing); its path, empty on failure.
    static Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName, std::uint32_t version,
                                  DictionaryLayout layout = EntriesLayout);

private:
    bool Fail(Failure failure, const Chaine& path, int status = 0);

    QelFolder m_folder;
    DictionaryLayout m_layout;
    Failure m_failure = Failure::None;
    Chaine m_failedPath;
    int m_failedStatus = 0;
};
