// The include and exclude lists of a descriptor: sections of lines without value that the
// applications fill; the library only adds and removes lines.

#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"

namespace {

// Whether a line may go to (or leave) that section as an include, respectively an exclude line.
bool IncludeLineFor(eFolderParamSection section, const char* line) {
    return (section == CommonInclude || section == FolderInclude) && line != nullptr;
}

bool ExcludeLineFor(eFolderParamSection section, const char* line) {
    return section == ExerciceExclude && line != nullptr;
}

// One list operation on a folder's descriptor, written back at once.
using ListOperation = bool (QelFolderParams::*)(eFolderParamSection, const char*);

bool ChangeList(QelFolder& folder, QelCriticalSection& lock, ListOperation operation,
                eFolderParamSection section, const char* line) {
    const QelScopedLock guard(lock);
    const QelDescriptorWrite params(folder);
    const bool changed = ((*params).*operation)(section, line);
    return params.Commit() && changed;
}

}  // namespace

bool QelFolderParams::AddInclude(eFolderParamSection section, const char* line) {
    return IncludeLineFor(section, line) && ManageLines(SectionName(section), line, true);
}

bool QelFolderParams::RemoveInclude(eFolderParamSection section, const char* line) {
    return IncludeLineFor(section, line) && ManageLines(SectionName(section), line, false);
}

bool QelFolderParams::AddExclude(eFolderParamSection section, const char* line) {
    return ExcludeLineFor(section, line) && ManageLines(SectionName(section), line, true);
}

bool QelFolderParams::RemoveExclude(eFolderParamSection section, const char* line) {
    return ExcludeLineFor(section, line) && ManageLines(SectionName(section), line, false);
}

bool QelFolder::AddInclude(eFolderParamSection section, const char* line) {
    return ChangeList(*this, m_csQelFolder, &QelFolderParams::AddInclude, section, line);
}

bool QelFolder::RemoveInclude(eFolderParamSection section, const char* line) {
    return ChangeList(*this, m_csQelFolder, &QelFolderParams::RemoveInclude, section, line);
}

bool QelFolder::AddExclude(eFolderParamSection section, const char* line) {
    return ChangeList(*this, m_csQelFolder, &QelFolderParams::AddExclude, section, line);
}

bool QelFolder::RemoveExclude(eFolderParamSection section, const char* line) {
    return ChangeList(*this, m_csQelFolder, &QelFolderParams::RemoveExclude, section, line);
}
