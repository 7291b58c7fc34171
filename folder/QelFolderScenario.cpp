// The option scenario of a folder: the option values of the application that last recorded them,
// in [Scenario], checked against the running application's values.

#include "folder/QelDescriptorRead.h"
#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "outside/qeltools/QelAppOptions.h"
#include "outside/qeltools/QelAppOptionsValues.h"
#include "outside/rizar32/QelFileFunctions.h"

namespace {

constexpr const char* kScenario = "Scenario";

const QelAppOptionsValues& ValuesOrCurrent(const QelAppOptionsValues* values) {
    return values != nullptr ? *values : QelAppOptionsValues::Current();
}

// The integer a folder recorded for an option; 0 when it recorded none.
int StoredValue(const QelFolderParams& params, const QelAppOptions::Option& option) {
    return static_cast<int>(params.GetPrivateProfileIntA(kScenario, option.Code(), 0));
}

// Whether some option of the table, in table order, meets test(option, folder value, running value).
template <class Test>
bool AnyOption(const QelFolderParams& params, const QelAppOptionsValues& values, Test test) {
    const QelAppOptions& options = QelAppOptions::Default();
    for (int i = 0; i < options.OptionCount(); ++i) {
        const QelAppOptions::Option& option = *options.FromPos(i);
        const std::int16_t folderValue = option.ToValue(StoredValue(params, option));
        if (test(option, folderValue, values.OptionValue(option))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool QelFolder::GetTargetScenario(QelAppOptionsValues& values) const {
    const QelScopedLock lock(m_csQelFolder);
    const QelDescriptorRead params(*this);
    const QelAppOptions& options = QelAppOptions::Default();
    for (int i = 0; i < options.OptionCount(); ++i) {
        const QelAppOptions::Option& option = *options.FromPos(i);
        values.SetDefaultValueFor(option, StoredValue(*params, option));
    }
    return true;
}

bool QelFolder::IsScenarioAccepted(const QelAppOptionsValues* values) const {
    const QelScopedLock lock(m_csQelFolder);
    if (IsDemo() != 0) {
        return true;
    }
    const QelDescriptorRead params(*this);
    return !AnyOption(*params, ValuesOrCurrent(values),
                      [](const QelAppOptions::Option& option, std::int16_t folder, std::int16_t running) {
                          return !option.Includes(running, folder);
                      });
}

bool QelFolder::IsScenarioUpgrading(const QelAppOptionsValues* values) const {
    const QelScopedLock lock(m_csQelFolder);
    if (IsDemo() != 0) {
        return false;
    }
    const QelDescriptorRead params(*this);
    return AnyOption(*params, ValuesOrCurrent(values),
                     [](const QelAppOptions::Option& option, std::int16_t folder, std::int16_t running) {
                         return !option.Includes(folder, running);
                     });
}

bool QelFolder::SetTargetScenario(const QelAppOptionsValues* values, bool force) {
    const QelAppOptionsValues& recorded = ValuesOrCurrent(values);
    if (!force && !recorded.HasValuesToRecord()) {
        return true;
    }
    const QelScopedLock lock(m_csQelFolder);
    const QelDescriptorWrite params(*this);
    params->WritePrivateProfileStringA(kScenario, "", "");
    if (params->GetPrivateProfileIntA("General", "Demo", 1) != 0 || !recorded.HasValuesToRecord()) {
        return true;
    }
    const QelAppOptions& options = QelAppOptions::Default();
    for (int i = 0; i < options.OptionCount(); ++i) {
        const QelAppOptions::Option& option = *options.FromPos(i);
        if (option.IsRecorded(recorded.OptionValue(option))) {
            params->WritePrivateProfileStringA(kScenario, option.Code(),
                                               Chaine::FromInt(recorded.Value(option)));
        }
    }
    return true;
}

bool QelFolder::SetScenarioWarnDate(const sDate& date, const sTime& time) {
    const QelScopedLock lock(m_csQelFolder);
    if (IsFileExist(m_iniPath) == 0 || IsDemo() != 0) {
        return false;
    }
    // The date value form of every date of the descriptor.
    const Chaine value = Chaine::Format("%02u/%02u/%04u - %02u:%02u:%02u", unsigned{date.day},
                                        unsigned{date.month}, unsigned{date.year}, unsigned{time.hour},
                                        unsigned{time.minute}, unsigned{time.second});
    const QelDescriptorWrite params(*this);
    const bool written = params->WritePrivateProfileStringA("General", "WarningDate", value) != 0;
    return params.Commit() && written;
}

bool QelFolder::SetScenarioWarnDate() {
    sTime now = sTime::Now();
    now.hundredths = 0;
    return SetScenarioWarnDate(sDate::Today(), now);
}
