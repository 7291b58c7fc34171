// Backup support: whether a backup of a folder is due, and the backup of one fiscal year into
// an archive.

#include <cstdint>
#include <tuple>

#include "folder/QelFolder.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/QelFile.h"

namespace {

// The day number of a date on the proleptic Gregorian calendar (0 = 1 January 1970); the year
// is the signed 16-bit number the validity rule reads.
std::int64_t DayNumber(const sDate& date) {
    std::int64_t year = static_cast<std::int16_t>(date.year);
    const std::int64_t month = date.month;
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A date and a time of day in chronological order, the year read as a signed 16-bit number.
auto Moment(const sDate& date, const sTime& time) {
    return std::make_tuple(static_cast<std::int16_t>(date.year), date.month, date.day, time.hour, time.minute,
                           time.second, time.hundredths);
}

}  // namespace

bool QelFolder::NeedBackup(unsigned int days) const {
    if (QelHostedOptions::Instance().IsBackupSuppressed()) {
        return false;
    }
    if (days == 0 || IsDemo() != 0) {
        return false;
    }
    sTime backupTime;
    const sDate backup = GetLastBackupDate(&backupTime);
    if (backup.IsZero() || !backup.IsValid()) {
        return true;
    }
    sTime closeTime;
    sDate close = GetLastCloseDate(&closeTime);
    const sDate today = sDate::Today();
    if (close.IsZero() || !close.IsValid()) {
        close = today;
    }
    if (Moment(close, closeTime) < Moment(backup, backupTime)) {
        return false;  // nothing was closed since that backup
    }
    return DayNumber(today) - DayNumber(backup) >= static_cast<std::int64_t>(days);
}

bool QelFolder::PrepareBackupExercice(QelZipFolder& zip, int exercice) const {
    zip.Clear();
    Chaine raisonSociale;
    if (GetRaisonSociale(raisonSociale) == 0) {
        return false;
    }
    zip.SetRaisSoc(raisonSociale);
    zip.SetMainFile(m_iniPath);
    Chaine application;
    if (GetSoftware(application) == 0) {
        zip.Clear();
        return false;
    }
    zip.SetShortName(application);
    zip.m_qelKey = GetQelKey();
    if (zip.m_qelKey == 0) {
        zip.Clear();
        return false;
    }
    zip.m_demo = IsDemo() != 0;
    if (exercice == -1) {
        exercice = GetLastExercice(application);
        if (exercice == -1) {
            zip.Clear();
            return false;
        }
    }
    zip.m_exercice = exercice;
    return zip.Check() == QelZipFolder::kOk;
}

int QelFolder::BackupExercice(const Chaine& archivePath, const Chaine& source, int exercice, bool recordDate,
                              const std::function<bool(double)>& progress, Chaine* failedPath) {
    QelZipFolder zip;
    zip.SetProgress(progress);
    if (!PrepareBackupExercice(zip, exercice)) {
        // The descriptor or the record held exclusively elsewhere cannot be read: in use.
        Chaine infos;
        GetInfosPath(infos);
        return QelFile::IsInUse(m_iniPath) || QelFile::IsInUse(infos) ? QelZipFolder::kInUse : -100;
    }
    const int result = zip.Zip(archivePath, source);
    if (failedPath != nullptr) {
        *failedPath = zip.GetFailedPath();
    }
    if (result == 0 && recordDate) {
        SetLastBackupDate();
    }
    return result;
}
