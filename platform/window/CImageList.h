#pragma once
// A list of icons addressed by index, as list and combo controls use for their item pictures.

#include <vector>

#include "platform/window/QelIcon.h"

class CImageList {
public:
    int Add(const QelIcon& icon);  // the new index
    // The index of an equal icon already in the list, else -1.
    int IndexOf(const QelIcon& icon) const;
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    // The icon at index; a null icon for an index out of range.
    QelIcon GetIcon(int index) const;

    // The process-wide list of small file-type icons (the shell's system image list).
    static CImageList& SystemSmall();
    // The index of the small icon of a file's type in SystemSmall(), added on first use; files
    // of one type share an index.
    static int SystemSmallIndexOf(const Chaine& path);

private:
    std::vector<QelIcon> m_icons;
};
