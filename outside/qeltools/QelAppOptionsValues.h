#pragma once
// QelAppOptionsValues: a set of option values, the running application's (Current()) or one read
// from a folder. Each option has a value set by the application (SetValue) and a default value
// (SetDefaultValueFor, used when reading a folder's recorded values); Value gives the first of
// them that is set, else 0. Options are matched by code, ignoring case.
//
// The host sets the running values at start, before other threads read them.

#include <cstdint>
#include <map>
#include <string>

#include "foundation/CaseFolding.h"
#include "outside/qeltools/QelAppOptions.h"

class QelAppOptionsValues {
public:
    // The running application's values.
    static QelAppOptionsValues& Current();

    QelAppOptionsValues() = default;
    QelAppOptionsValues(const QelAppOptionsValues&) = default;
    QelAppOptionsValues& operator=(const QelAppOptionsValues&) = default;
    virtual ~QelAppOptionsValues() = default;

    int Value(const QelAppOptions::Option& option) const;
    void SetValue(const QelAppOptions::Option& option, int value);
    void SetDefaultValueFor(const QelAppOptions::Option& option, int value);
    void Clear();

    // The value of the option as an option value (16 bits, through the option's ToValue).
    virtual std::int16_t OptionValue(const QelAppOptions::Option& option) const;
    // Whether the set has values to record: some option of QelAppOptions::Default() whose
    // IsRecorded accepts its value.
    virtual bool HasValuesToRecord() const;

private:
    using Map = std::map<std::string, int, CaseFolding::Less>;
    Map m_values;
    Map m_defaults;
};
