#pragma once
// QelBackupManifest: the manifest entry of a backup archive ("QelBackup.ini"), written by
// QelZipFolder and read back by QelUnzipFolder. It is an INI file in the family's code page:
//   [Backup]
//   Format=1
//   RaisonSociale=<company name>     (line breaks replaced by spaces)
//   MainFile=<descriptor file name>
//   Application=<short name>
//   Exercice=<n>
//   Demo=0|1
//   QelKey=<16 hexadecimal digits>
//   Date=dd/mm/yyyy - hh:mm:ss       (local time of the backup)
// Lines end with CR LF. Reading takes what is there: a missing key reads as empty (0, false), an
// Exercice that is not a decimal number as -1; whether that makes a usable backup is the reader's
// call.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Chaine.h"

struct QelBackupManifest {
    // The name of the manifest entry in the archive.
    static constexpr const char* kEntryName = "QelBackup.ini";

    Chaine raisSoc;      // the company name
    Chaine mainFile;     // the descriptor's file name, without a directory
    Chaine application;  // the application's short name
    long exercice = -1;  // the fiscal year's number
    bool demo = false;   // a demonstration folder
    std::uint64_t qelKey = 0;
    std::string date;  // as written: "dd/mm/yyyy - hh:mm:ss"

    // The entry's bytes.
    std::string Serialize() const;
    static QelBackupManifest Parse(std::string_view bytes);

    // The current local time as the Date key spells it.
    static std::string LocalDateTime();
};
