#include "ui/DeleteScenario.h"

#include "foundation/QelAppVariables.h"
#include "outside/qelcomdlg/CanEnterRestrictedAccess.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/window/QelMessageBox.h"
#include "ui/QelFolderDialog.h"

namespace {

constexpr const char* kPurpose = "ResetFolderPassword";
constexpr const char* kScenarioSection = "Scenario";
constexpr UINT kScenarioDeleted = 64415;
constexpr UINT kUpdateFailed = 64412;

bool RemoveScenario(const Chaine& descriptor) {
    QelIniFile ini;
    if (!ini.Open(descriptor, false)) {
        return false;
    }
    const bool removed = !ini.SectionExist(kScenarioSection) || ini.RemoveSection(kScenarioSection);
    const bool written = ini.Close();
    return removed && written;
}

}  // namespace

void DeleteScenario(const Chaine& extension) {
    if (!CanEnterRestrictedAccess(kPurpose, 0, nullptr)) {
        return;
    }
    QelFolderDialog dialog(0, extension, QelAppVariables::ShortName(), nullptr, nullptr);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const Chaine descriptor = dialog.GetPathName();
    if (descriptor.IsEmpty()) {
        return;
    }
    if (RemoveScenario(descriptor)) {
        QelMessageBox(kScenarioDeleted, MB_OK | MB_ICONINFORMATION);
    } else {
        QelMessageBox(kUpdateFailed, MB_OK | MB_ICONERROR);
    }
}
