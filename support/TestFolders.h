#pragma once
// Realistic folders built on disk for tests and benchmarks, by the library's QelFolderBuilder: a
// descriptor made by QelFolder::Create, a company record with a name and optionally a password,
// and fiscal-year directories holding a data dictionary of the entries table.
//
//     TempDir temp;
//     TestFolders::FolderSpec spec;
//     spec.directory = temp.Family("Acme");
//     spec.exercices = {{0, "2010"}, 2, 7};
//     const Chaine descriptor = TestFolders::Build(spec);  // <temp>/Acme/Acme.qel
//     QelFolder folder(descriptor);

#include <cstdint>
#include <string>
#include <vector>

#include "folder/builder/QelFolderBuilder.h"
#include "foundation/Chaine.h"

namespace TestFolders {

// One fiscal year: {2}, {0, "2010"}, ExerciceSpec(1).WithoutDictionary(),
// ExerciceSpec(2).InDirectory("Alpha.002").
using ExerciceSpec = QelNewExercice;

struct FolderSpec {
    Chaine directory;               // the folder directory (family path); missing parents are made
    Chaine application = "Alpha";   // short name: "Application" and the fiscal-year prefix
    Chaine extension = "qel";       // of the descriptor, with or without its dot
    Chaine raisonSociale = "Acme";  // empty: no company record is written
    Chaine password;                // empty: no password
    std::vector<ExerciceSpec> exercices = {ExerciceSpec{}};
    bool demo = false;  // "Demo" = 1
    Chaine country = "FR";
    unsigned short major = 1;
    unsigned short minor = 0;
    std::uint64_t key = 0;  // 0: a new key
};

// Builds the folder and returns its descriptor path; empty on failure, with the reason in
// `error` when given. An existing folder of the same application is overwritten key by key.
// For a second application in the same directory, leave raisonSociale empty: the company
// record of the first is kept.
Chaine Build(const FolderSpec& spec, std::string* error = nullptr);

// Adds a fiscal year to the folder of `descriptor`: its directory (made when missing), its
// dictionary and its display name, as Build does for each entry of FolderSpec::exercices.
bool AddExercice(const Chaine& descriptor, const Chaine& application, const ExerciceSpec& exercice,
                 std::string* error = nullptr);

// Writes a valid data dictionary of that version as `fileName` into `directory` (made when
// missing); its path, empty on failure.
Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName, std::uint32_t version = 100);

// The path with every "\\" made "/": family paths join with "\\", the temporary directory's with
// "/", and both name the same file here.
Chaine Slashes(Chaine path);

}  // namespace TestFolders
