#pragma once
// QelFolderCatalogueHook: how the folder layer tells the running application's catalogue that a
// folder's company name or fiscal-year name was written, without depending on the catalogue.
//
// The catalogue registers itself with SetCatalogueHook at its start; until then (and after it
// clears the hook with nullptr) nothing happens. The folder layer calls the hook while holding
// QelFolder's process-wide lock when its caller does, so the hook may take the catalogue's own
// lock (order: the folder lock first, then the catalogue's).

#include "foundation/Chaine.h"

class QelFolder;

class QelFolderCatalogueHook {
public:
    virtual ~QelFolderCatalogueHook() = default;

    // The company record of `folder` was saved or created with this company name.
    virtual void RaisonSocialeChanged(const QelFolder& folder, const Chaine& raisonSociale) = 0;
    // Fiscal year `exercice` of `folder` was given this display name.
    virtual void ExerciceNameChanged(const QelFolder& folder, int exercice, const Chaine& name) = 0;
};

// The hook in use; null when no catalogue registered one. The object stays owned by the caller,
// which clears the hook before destroying it.
void SetCatalogueHook(QelFolderCatalogueHook* hook);
QelFolderCatalogueHook* GetCatalogueHook();
