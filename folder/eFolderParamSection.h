#pragma once
// The line lists of a descriptor that the applications maintain: two include lists and one
// exclude list for fiscal years, each a section of lines without value.

enum eFolderParamSection {
    CommonInclude = 0,    // [CommonInclude], an include list
    FolderInclude = 1,    // [FolderInclude], an include list
    ExerciceExclude = 2,  // [ExerciceExclude], the exclude list
};
