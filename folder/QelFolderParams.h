#pragma once
// QelFolderParams: a folder's descriptor opened as an INI file, as QelFolder::OpenFolderParams
// hands it out (the caller gives it back to QelFolder::CloseFolderParams).
//
// Besides the INI file's own members it maintains the descriptor's include and exclude lists.
// It adds no data: copying and assignment are those of the INI file.

#include "folder/eFolderParamSection.h"
#include "outside/rizar32/QelIniFile.h"

class QelFolderParams : public QelIniFile {
public:
    QelFolderParams() = default;
    QelFolderParams(const QelFolderParams& other) = default;
    QelFolderParams& operator=(const QelFolderParams& other) = default;
    ~QelFolderParams() override;

    // The descriptor section of a list.
    static const char* SectionName(eFolderParamSection section);

    // Add or remove a line of an include list (CommonInclude, FolderInclude); false without
    // writing for any other section.
    bool AddInclude(eFolderParamSection section, const char* line);
    bool RemoveInclude(eFolderParamSection section, const char* line);
    // The same for the exclude list (ExerciceExclude only).
    bool AddExclude(eFolderParamSection section, const char* line);
    bool RemoveExclude(eFolderParamSection section, const char* line);
};
