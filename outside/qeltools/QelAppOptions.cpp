#include "outside/qeltools/QelAppOptions.h"

#include "foundation/CaseFolding.h"

std::int16_t QelAppOptions::Option::ToValue(int stored) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(stored) & 0xFFFFu));
}

bool QelAppOptions::Option::Includes(std::int16_t a, std::int16_t b) const {
    return a >= b;
}

bool QelAppOptions::Option::IsRecorded(std::int16_t value) const {
    return value != 0;
}

QelAppOptions& QelAppOptions::Default() {
    static QelAppOptions table;
    return table;
}

const QelAppOptions::Option* QelAppOptions::FromPos(int index) const {
    if (index < 0 || index >= OptionCount()) {
        return nullptr;
    }
    return m_options[static_cast<std::size_t>(index)].get();
}

const QelAppOptions::Option* QelAppOptions::Find(const char* code) const {
    const std::string_view wanted = Chaine::ViewOf(code);
    for (const auto& option : m_options) {
        if (CaseFolding::Equals(option->Code().View(), wanted)) {
            return option.get();
        }
    }
    return nullptr;
}

bool QelAppOptions::Add(const char* code) {
    return Add(std::make_unique<Option>(code));
}

bool QelAppOptions::Add(std::unique_ptr<Option> option) {
    if (!option || option->Code().IsEmpty() || Find(option->Code()) != nullptr) {
        return false;
    }
    m_options.push_back(std::move(option));
    return true;
}
