// QelFolder: the company record ("Infos.btr"), its company name and its password.

#include <cstring>

#include "folder/CInfosCore.h"
#include "folder/QelDescriptorRead.h"
#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderCatalogueHook.h"
#include "folder/QelFolderParams.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/CCryptPassword.h"
#include "platform/QelPathOnDisk.h"

namespace {

Chaine RaisonSociale(const sInfos& infos) {
    return Chaine(infos.raisonSociale, static_cast<int>(infos.RaisonSocialeLength()));
}

Chaine ActiviteRev1(const sInfos& infos) {
    return Chaine(infos.codeActiviteRev1,
                  static_cast<int>(strnlen(infos.codeActiviteRev1, sizeof infos.codeActiviteRev1)));
}

// The running application's catalogue learns the company name of a record just written.
void TellCatalogue(const QelFolder& folder, const sInfos& infos) {
    if (QelFolderCatalogueHook* hook = GetCatalogueHook()) {
        hook->RaisonSocialeChanged(folder, RaisonSociale(infos));
    }
}

// Saves or creates the record file of `folder`; the catalogue learns the name when it worked.
int WriteRecord(const QelFolder& folder, int (CInfosCore::*operation)(const sInfos*), const sInfos& infos) {
    Chaine path;
    folder.GetInfosPath(path);
    const int status = (CInfosCore(path).*operation)(&infos);  // closed before the catalogue is told
    if (status == 0) {
        TellCatalogue(folder, infos);
    }
    return status;
}

}  // namespace

int QelFolder::ReadInfos(sInfos* infos) const {
    if (infos == nullptr) {
        m_lastError = -1;
        return m_lastError;
    }
    const QelScopedLock lock(m_csQelFolder);
    Chaine path;
    GetInfosPath(path);
    CInfosCore core(path);
    m_lastError = core.Read(infos);
    if (m_lastError == 0 && infos->codeActiviteRev1[0] != '\0' && QelPath::FileExists(m_iniPath)) {
        Chaine stored;
        {
            const QelDescriptorRead params(*this);
            char buffer[32] = {};
            params->GetPrivateProfileStringA("Infos", "NAFrev1", "", buffer, sizeof buffer);
            stored = buffer;
        }
        if (stored.IsEmpty()) {
            // Writing needs a non-const folder only for its last error, which the write resets
            // to 0, as it already is.
            QelFolder& self = const_cast<QelFolder&>(*this);
            const QelDescriptorWrite params(self);
            params->WritePrivateProfileStringA("Infos", "NAFrev1", ActiviteRev1(*infos));
        }
    }
    return m_lastError;
}

int QelFolder::SaveInfos(const sInfos* infos) {
    m_lastError = infos != nullptr ? WriteRecord(*this, &CInfosCore::Save, *infos) : -1;
    return m_lastError;
}

int QelFolder::CreateInfos(const sInfos* infos) {
    m_lastError = infos != nullptr ? WriteRecord(*this, &CInfosCore::Create, *infos) : -1;
    return m_lastError;
}

int QelFolder::SetInfos(sInfos* infos, const char* password) {
    m_lastError = -1;
    if (infos == nullptr) {
        return 0;
    }
    if (password != nullptr) {
        const CCryptPassword crypted(password, RaisonSociale(*infos));
        if (!crypted.CopyTo(infos->password)) {
            return 0;  // too long a password: the stored one stays
        }
    }
    return SaveInfos(infos) == 0 ? 1 : 0;
}

int QelFolder::GetRaisonSociale(Chaine& out) const {
    m_lastError = -1;
    sInfos infos;
    if (ReadInfos(&infos) != 0) {
        return 0;
    }
    out = RaisonSociale(infos);
    return 1;
}

int QelFolder::SetRaisonSociale(const char* newName, const char* oldName) {
    m_lastError = -1;
    // The name and its NUL must end before the activity code.
    if (newName == nullptr || std::strlen(newName) >= sizeof sInfos::raisonSociale) {
        return 0;
    }
    sInfos infos;
    if (ReadInfos(&infos) != 0) {
        return 0;
    }
    const CCryptPassword stored(infos.password, oldName != nullptr ? Chaine(oldName) : RaisonSociale(infos));
    if (stored.Exists() != 0 && !stored.IsReadable()) {
        m_lastError = -1;
        return 0;  // a password that cannot be read back would be lost by the rename
    }
    const CCryptPassword renamed(stored.AsChaine(), newName);
    if (!renamed.CopyTo(infos.password)) {
        m_lastError = -1;
        return 0;
    }
    std::memset(infos.raisonSociale, 0, sizeof infos.raisonSociale);
    std::memcpy(infos.raisonSociale, newName, std::strlen(newName));
    return SaveInfos(&infos) == 0 ? 1 : 0;
}

int QelFolder::GetPassword(CCryptPassword& out) const {
    m_lastError = -1;
    sInfos infos;
    if (ReadInfos(&infos) != 0) {
        return 0;
    }
    out.Set(infos.password, RaisonSociale(infos));
    return 1;
}

int QelFolder::SetPassword(const CCryptPassword& password) {
    m_lastError = -1;
    if (password.Exists() != 0 && !password.IsReadable()) {
        return 0;  // its clear text is unknown: storing it would remove the password
    }
    sInfos infos;
    if (ReadInfos(&infos) != 0) {
        return 0;
    }
    const CCryptPassword crypted(password.AsChaine(), RaisonSociale(infos));
    if (!crypted.CopyTo(infos.password)) {
        m_lastError = -1;
        return 0;
    }
    return SaveInfos(&infos) == 0 ? 1 : 0;
}
