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
    m_lastError = CInfosCore(path, CInfosCore::Access::ReadOnly).Read(infos);
    if (m_lastError == 0 && CInfosCore::LacksActiviteRev1(*infos)) {
        // The fill-in rewrites the record: under the exclusive access, on the record as it is
        // then, so that it never writes back an older one.
        m_lastError = CInfosCore(path, CInfosCore::Access::Exclusive).Read(infos);
    }
    if (m_lastError == 0) {
        KeepActiviteRev1(*infos);
    }
    return m_lastError;
}

void QelFolder::KeepActiviteRev1(const sInfos& infos) const {
    if (infos.codeActiviteRev1[0] == '\0' || !QelPath::FileExists(m_iniPath)) {
        return;
    }
    Chaine stored;
    {
        const QelDescriptorRead params(*this);
        char buffer[32] = {};
        params->GetPrivateProfileStringA("Infos", "NAFrev1", "", buffer, sizeof buffer);
        stored = buffer;
    }
    if (stored.IsEmpty()) {
        // Writing needs a non-const folder only for its last error, which the write resets to 0,
        // as it already is.
        QelFolder& self = const_cast<QelFolder&>(*this);
        const QelDescriptorWrite params(self);
        params->WritePrivateProfileStringA("Infos", "NAFrev1", ActiviteRev1(infos));
    }
}

int QelFolder::ChangeInfos(const std::function<bool(sInfos&)>& change) {
    const QelScopedLock lock(m_csQelFolder);
    Chaine path;
    GetInfosPath(path);
    sInfos infos;
    {
        CInfosCore core(path, CInfosCore::Access::Exclusive);
        m_lastError = core.Read(&infos);
        if (m_lastError == 0) {
            m_lastError = change(infos) ? core.Save(&infos) : -1;
        }
    }  // closed before the descriptor and the catalogue are told
    if (m_lastError == 0) {
        const int saved = m_lastError;
        KeepActiviteRev1(infos);
        m_lastError = saved;
        TellCatalogue(*this, infos);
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
    return ChangeInfos([&](sInfos& infos) {
               const CCryptPassword stored(infos.password,
                                           oldName != nullptr ? Chaine(oldName) : RaisonSociale(infos));
               if (stored.Exists() != 0 && !stored.IsReadable()) {
                   return false;  // a password that cannot be read back would be lost by the rename
               }
               const CCryptPassword renamed(stored.AsChaine(), newName);
               if (!renamed.CopyTo(infos.password)) {
                   return false;
               }
               std::memset(infos.raisonSociale, 0, sizeof infos.raisonSociale);
               std::memcpy(infos.raisonSociale, newName, std::strlen(newName));
               return true;
           }) == 0
               ? 1
               : 0;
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
    return ChangeInfos([&](sInfos& infos) {
               const CCryptPassword crypted(password.AsChaine(), RaisonSociale(infos));
               return crypted.CopyTo(infos.password);
           }) == 0
               ? 1
               : 0;
}
