#pragma once
// QelFolder: the designation of one folder by the full path of its descriptor file, and every
// read and write of what the folder stores about itself (descriptor keys, company record, fiscal
// years, parameters, option scenario, backup).
//
// A QelFolder is a small copyable value: the descriptor path and a last error. It holds no file
// open between calls; members that need the descriptor or the company record open them, use them
// and close them before they return, under one process-wide re-entrant lock.
//
// Results: members return 1/0 (or bool) and set the last error: 0 = success, -1 = failure before
// the company record was reached, a positive number = the record engine's status. Getters of
// descriptor keys return documented defaults instead of failing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "folder/eFolderParamSection.h"
#include "foundation/Chaine.h"
#include "foundation/sDate.h"
#include "foundation/sTime.h"
#include "platform/QelCriticalSection.h"

class CCryptPassword;
class QelAppOptionsValues;
class QelFolderParams;
class QelZipFolder;
struct sInfos;

class QelFolder {
public:
    // Special directories of a folder or of one of its fiscal years.
    enum PathID {
        PathModeles = 0,  // "Modeles"
        PathWinGen = 1,   // "Modeles" + its sub-directory "WinGen" (any value but 0)
    };

    // --- Designation ---
    QelFolder(const char* iniPath = nullptr);  // NOLINT(google-explicit-constructor): family idiom
    QelFolder(const QelFolder& other);
    QelFolder& operator=(const QelFolder& other);
    virtual ~QelFolder();

    // Non-null replaces the path. 1, or 0 with last error 32 (in use) while a copy or move of the
    // folder goes on or one that a crash interrupted awaits its roll-back (its journal is there:
    // a copy, move, deletion, backup, restore, the open-folder dialog or "recover" rolls it back).
    int Open(const char* iniPath = nullptr);
    void Close();  // only resets the last error
    int GetLastError() const { return m_lastError; }

    // --- Paths (no lock, nothing tested on disk) ---
    int GetIniPath(Chaine& out) const;
    const char* GetIniPath() const { return m_iniPath; }
    // <dir>\<last component of dir>.<ext>; 0 when dir is null or empty (out untouched).
    static int MakeIniPath(const char* dir, const char* ext, Chaine& out);
    // The descriptor's directory with its trailing separator; 0 when the path is empty.
    int GetFolderDirPath(Chaine& out) const;
    int GetInfosPath(Chaine& out) const;  // GetFolderDirPath + "Infos.btr"

    // --- The descriptor as an INI file (the caller hands it back to CloseFolderParams) ---
    QelFolderParams* OpenFolderParams(bool readOnly);
    const QelFolderParams* OpenFolderParams() const;              // read-only
    void CloseFolderParams(const QelFolderParams* params) const;  // null accepted

    // While a DescriptorView of this folder lives, the folder's reads of its descriptor share
    // one reading of the file made when the view was made, in place of a reading per member:
    // for a caller that asks many members at once (a refresh of the catalogue). Its fiscal-year
    // members likewise share one listing of the fiscal-year directories per prefix, made at the
    // first of them that needs it. A writable open of the descriptor through this folder ends
    // the sharing, so that later reads see the write. Copies of the folder do not share the
    // view.
    //
    // `dictionaryName`, when it is a plain "*.dic" file name (the application's dictionary),
    // is looked for first in a directory that must hold a dictionary to be a fiscal year: when
    // it is there, no search of the directory is needed, and what it holds is read at once for
    // the caller, who reads it next (TakeViewDictionary).
    class DescriptorView;
    // While a DescriptorView made with a dictionary name lives: the bytes of that dictionary in
    // fiscal year <prefix>.<n>, as the view read them when it found the fiscal year by them
    // (handed over once). False when the view holds none: the caller reads the file itself.
    bool TakeViewDictionary(const char* prefix, int n, std::string& bytes) const;

    class DescriptorView {
    public:
        explicit DescriptorView(const QelFolder& folder, const Chaine& dictionaryName = Chaine());
        ~DescriptorView();
        DescriptorView(const DescriptorView&) = delete;
        DescriptorView& operator=(const DescriptorView&) = delete;

    private:
        const QelFolder& m_folder;
    };

    // --- [General] keys ---
    unsigned short GetMajorVersion() const;  // "Major", 0 when absent or no descriptor
    unsigned short GetMinorVersion() const;  // "Minor"
    int IsDemo() const;                      // "Demo", 1 when absent, 0 without descriptor
    std::uint64_t GetQelKey() const;         // "QelKey", 0 when absent
    int SetQelKey(std::uint64_t key);
    unsigned long GetDBFormatVersion() const;  // "DBFormat", 6 when absent
    bool SetDBFormatVersion(unsigned long version);
    int GetSoftware(Chaine& out) const;         // "Application"; 1 when a non-empty name was read
    Chaine GetCountry(bool raw = false) const;  // "Country"; normalised to a country code unless raw
    void SetCountry(const Chaine& country);     // also the company record's country field

    // --- Dates of use and backup ("LastOpen", "LastClose", "LastBackup") ---
    // A stored value "dd/mm/yyyy - hh:mm:ss"; the time record is filled only when the value has
    // a time part. A missing or malformed value gives the zero date.
    sDate GetLastOpenDate(sTime* time = nullptr) const;
    sDate GetLastCloseDate(sTime* time = nullptr) const;
    sDate GetLastBackupDate(sTime* time = nullptr) const;
    void SetLastOpenDate(const sDate& date, const sTime& time);
    void SetLastOpenDate();  // now, local time
    void SetLastCloseDate(const sDate& date, const sTime& time);
    void SetLastCloseDate();
    void SetLastBackupDate(const sDate& date, const sTime& time);
    void SetLastBackupDate();
    // The stored form of such a date: "dd/mm/yyyy - hh:mm:ss".
    static Chaine DateValue(const sDate& date, const sTime& time);

    // --- Company record ("Infos.btr"); the result is the record engine's status ---
    int ReadInfos(sInfos* infos) const;  // also fills in the revision-1 activity code
    int SaveInfos(const sInfos* infos);  // updates the running application's catalogue
    int CreateInfos(const sInfos* infos);
    // Saves the record, first enciphering the password (when given) with its company name.
    int SetInfos(sInfos* infos, const char* password = nullptr);
    int GetRaisonSociale(Chaine& out) const;
    // Renames the company and enciphers the password again with the new name; the old name,
    // when given, is the one the stored password was enciphered with.
    int SetRaisonSociale(const char* newName, const char* oldName = nullptr);
    int GetPassword(CCryptPassword& out) const;
    int SetPassword(const CCryptPassword& password);

    // --- Fiscal years: directories <prefix>.<n> of the folder directory holding a "*.dic" ---
    static int IsExercice(const char* dirPath);
    int GetExercicesCount(const char* prefix) const;
    int GetLastExercice(const char* prefix) const;  // -1 when there is none
    // out = <folder dir><prefix>.<n> (n < 0 taken as 0); 1 when it is a fiscal year.
    int GetExerciceDirPath(const char* prefix, Chaine& out, int n) const;
    int GetDBDirPath(const char* prefix, Chaine& out) const;  // the last fiscal year's directory
    // out = the display name of fiscal year n ([Exercices]); 1 when it exists on disk.
    int GetExerciceName(Chaine& out, int n) const;
    int SetExerciceName(const Chaine& name, int n);  // updates the running application's catalogue

    // --- Creation and cloning ---
    // Makes the folder directory, <application>.0 and the descriptor; key 0 makes a new key.
    // Names Windows would refuse or change (QelPath::IsCreatableName: the missing directories,
    // the descriptor, the application's short name) fail with last error 123, nothing made.
    int Create(const char* application, unsigned short major, unsigned short minor, std::uint64_t key,
               const char* country);
    // The descriptor of `application` in this folder's directory itself (or the path it would
    // get); "" when the application or the extension is no plain name.
    Chaine GetAssociateIniPath(const char* application, const char* extension, bool existingOnly) const;
    bool CloneTo(const char* application, const char* extension) const;

    // --- Include/exclude lists of the descriptor (see QelFolderParams) ---
    bool AddInclude(eFolderParamSection section, const char* line);
    bool RemoveInclude(eFolderParamSection section, const char* line);
    bool AddExclude(eFolderParamSection section, const char* line);
    bool RemoveExclude(eFolderParamSection section, const char* line);

    // --- Special directories ("Modeles", "WinGen") of the folder or of a fiscal year ---
    Chaine GetSpecialPath(PathID id, const Chaine& name) const;
    Chaine GetSpecialPath(PathID id, int exercice, const Chaine& name) const;
    bool GetSpecialPath(PathID id, Chaine& out, const Chaine& name) const;
    bool GetSpecialPath(PathID id, int exercice, Chaine& out, const Chaine& name) const;

    // --- Option scenario ([Scenario], "WarningDate"); null values: the running application's ---
    bool GetTargetScenario(QelAppOptionsValues& values) const;
    bool IsScenarioAccepted(const QelAppOptionsValues* values = nullptr) const;
    bool IsScenarioUpgrading(const QelAppOptionsValues* values = nullptr) const;
    bool SetTargetScenario(const QelAppOptionsValues* values = nullptr, bool force = false);
    bool SetScenarioWarnDate(const sDate& date, const sTime& time);
    bool SetScenarioWarnDate();  // now, local time

    // --- Backup of a fiscal year (-1: the last one) ---
    bool NeedBackup(unsigned int days) const;
    bool PrepareBackupExercice(QelZipFolder& zip, int exercice = -1) const;
    // 0 on success, the archive builder's code (32 when a file of the folder is held exclusively
    // elsewhere), or -100 when it could not be made ready. `progress`, when given, sees the
    // share of the archive written (0..1) and may cancel. `failedPath`, when given, receives what
    // could not be read (QelZipFolder::GetFailedPath) when the builder names it.
    int BackupExercice(const Chaine& archivePath, const Chaine& source, int exercice = -1,
                       bool recordDate = true, const std::function<bool(double)>& progress = {},
                       Chaine* failedPath = nullptr);

protected:
    // The number of a fiscal-year directory from its extension; -1 when it holds a non-digit.
    static int GetExerciceByDir(const Chaine& dirPath);

private:
    // "Application" of an already opened descriptor.
    static int GetSoftware(Chaine& out, const QelFolderParams* params);
    // Creation from a folder directory and a descriptor extension instead of a QelFolder.
    static int Create(const char* folderDir, const char* application, const char* extension,
                      unsigned short major, unsigned short minor, std::uint64_t key, const char* country);

    // An integer of [General]; 0 without a descriptor file.
    unsigned GetGeneralInt(const char* key, int defaultValue) const;
    sDate GetDate(const char* key, sTime* time) const;
    void SetDate(const char* key, const sDate& date, const sTime& time);
    void SetDateNow(const char* key);

    // The company record read, changed by `change` (false: refused, nothing saved) and saved,
    // all under the engine's exclusive access, so that a change made by another process between
    // the read and the save is never lost; the record's status, or -1 when `change` refused.
    int ChangeInfos(const std::function<bool(sInfos&)>& change);
    // Keeps the record's revision-1 activity code in the descriptor when it holds none yet.
    void KeepActiviteRev1(const sInfos& infos) const;

    // Every descriptor and company-record access of the process, re-entrant for its holder.
    static QelCriticalSection m_csQelFolder;

    // Ends the view's sharing, if any.
    void DropView() const;
    // The names of the fiscal-year directories <prefix>.* of the folder directory (for the view,
    // listed once while it lives).
    std::vector<Chaine> ExerciceNames(const char* prefix, const Chaine& folderDir) const;
    // Whether <folderDir><name> is a fiscal year, answered by the view's listing when it has one
    // that holds the name.
    bool IsExerciceDir(const Chaine& folderDir, const Chaine& name) const;

    Chaine m_iniPath;
    // Const readers report through the last error too: it is not part of the designation.
    mutable int m_lastError = 0;
    // What a DescriptorView shares while it lives; not part of the designation either.
    struct View;
    mutable View* m_view = nullptr;
};
