#pragma once
// Realistic sample folders for the command-line tool and the demo: companies with and without a
// password, several named fiscal years holding a data dictionary and some data, dates of use
// and backup, and one demonstration folder.
//
//     std::string error;
//     const std::vector<SampleFolders::Sample> made = SampleFolders::Build(dir, demoDir, &error);
//
// The passwords of the samples are sample data: they protect nothing but these folders, and
// Build reports them so that the user can open the folders.

#include <string>
#include <vector>

#include "foundation/Chaine.h"

class DDicoWriter;

namespace SampleFolders {

// The application the samples belong to.
constexpr const char* kShortName = "Alpha";
constexpr const char* kExtension = "qel";
constexpr const char* kDicoFileName = "Alpha.dic";
constexpr unsigned kDicoVersion = 100;

struct Sample {
    Chaine descriptor;     // the descriptor path
    Chaine raisonSociale;  // the company name
    Chaine password;       // empty: none
    int exercices = 0;     // how many fiscal years
    bool demo = false;
};

// Builds the samples in `directory` (made when missing), the demonstration folder in
// `demoDirectory` (empty: `directory`). A sample whose directory exists already is left as it
// is and not listed. When a folder cannot be made the list is empty and `error` tells why.
std::vector<Sample> Build(const Chaine& directory, const Chaine& demoDirectory, std::string* error);

// Adds the tables of the samples' dictionaries: the entries and the chart of accounts.
void AccountingLayout(DDicoWriter& dictionary);

// Writes an accounting data dictionary (version kDicoVersion) as `fileName` into `directory`
// (made when missing); its path, empty on failure.
Chaine WriteDictionary(const Chaine& directory, const Chaine& fileName = kDicoFileName);

}  // namespace SampleFolders
