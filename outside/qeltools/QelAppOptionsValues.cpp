#include "outside/qeltools/QelAppOptionsValues.h"

QelAppOptionsValues& QelAppOptionsValues::Current() {
    static QelAppOptionsValues values;
    return values;
}

int QelAppOptionsValues::Value(const QelAppOptions::Option& option) const {
    const std::string code = option.Code().Str();
    if (auto it = m_values.find(code); it != m_values.end()) {
        return it->second;
    }
    if (auto it = m_defaults.find(code); it != m_defaults.end()) {
        return it->second;
    }
    return 0;
}

void QelAppOptionsValues::SetValue(const QelAppOptions::Option& option, int value) {
    m_values[option.Code().Str()] = value;
}

void QelAppOptionsValues::SetDefaultValueFor(const QelAppOptions::Option& option, int value) {
    m_defaults[option.Code().Str()] = value;
}

void QelAppOptionsValues::Clear() {
    m_values.clear();
    m_defaults.clear();
}

std::int16_t QelAppOptionsValues::OptionValue(const QelAppOptions::Option& option) const {
    return option.ToValue(Value(option));
}

bool QelAppOptionsValues::HasValuesToRecord() const {
    const QelAppOptions& table = QelAppOptions::Default();
    for (int i = 0; i < table.OptionCount(); ++i) {
        const QelAppOptions::Option& option = *table.FromPos(i);
        if (option.IsRecorded(OptionValue(option))) {
            return true;
        }
    }
    return false;
}
