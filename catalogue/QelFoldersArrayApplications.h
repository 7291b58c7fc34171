#pragma once
// QelFoldersArray::CApplications: the applications whose folders a catalogue holds, in the order
// they were added; each has a short name (the "Application" of its descriptors and the prefix of
// its fiscal-year directories), a descriptor file extension (stored without the dot) and a
// description. Lookups ignore case and take the first matching record; a text that no record
// has gives an empty text.
//
//     QelFoldersArray::CApplications apps;
//     apps.Add("Alpha", ".qel", "Alpha Comptabilité");
//     apps.ShortName("QEL");            // "Alpha"
//     apps.ExistFileExtension("qel");   // true

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"
#include "foundation/PTableau.h"

class QelFoldersArray::CApplications {
public:
    class CAppInfos {
    public:
        CAppInfos() = default;
        // One leading "." is removed from the extension.
        CAppInfos(const Chaine& shortName, const Chaine& fileExtension, const Chaine& description);
        CAppInfos(const CAppInfos&) = default;
        CAppInfos& operator=(const CAppInfos&) = default;
        virtual ~CAppInfos() = default;

        const Chaine& ShortName() const { return m_shortName; }
        const Chaine& FileExtension() const { return m_fileExtension; }
        const Chaine& Description() const { return m_description; }

    private:
        Chaine m_shortName;
        Chaine m_fileExtension;
        Chaine m_description;
    };

    CApplications() = default;
    CApplications(const CApplications&) = default;
    CApplications& operator=(const CApplications&) = default;
    virtual ~CApplications() = default;

    void Add(const Chaine& shortName, const Chaine& fileExtension, const Chaine& description);
    const CAppInfos& operator[](unsigned index) const { return m_apps[static_cast<int>(index)]; }
    unsigned Size() const { return static_cast<unsigned>(m_apps.GetSize()); }

    // The short name of the application of an extension; the extension and the description of
    // the application of a short name.
    const Chaine& ShortName(const Chaine& fileExtension) const;
    const Chaine& FileExtension(const Chaine& shortName) const;
    const Chaine& Description(const Chaine& shortName) const;
    bool ExistApp(const Chaine& shortName) const;
    bool ExistFileExtension(const Chaine& fileExtension) const;

private:
    // The first record whose extension (or short name) equals text ignoring case, or null.
    const CAppInfos* ByExtension(const Chaine& fileExtension) const;
    const CAppInfos* ByShortName(const Chaine& shortName) const;

    PTableau<CAppInfos> m_apps;
};
