#include "folder/QelFolderParams.h"

QelFolderParams::~QelFolderParams() = default;

const char* QelFolderParams::SectionName(eFolderParamSection section) {
    switch (section) {
        case CommonInclude:
            return "CommonInclude";
        case FolderInclude:
            return "FolderInclude";
        case ExerciceExclude:
            return "ExerciceExclude";
    }
    return nullptr;
}
