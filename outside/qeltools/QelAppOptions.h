#pragma once
// QelAppOptions: the table of the running application's options, which the host fills at its
// start (Default().Add(...)); empty until then. An option is known by its code, the key under
// which a folder's descriptor records its value, and has three operations that the host may
// override for options with rules of their own:
// - ToValue: the option value of an integer read from a descriptor (16 bits; by default the low
//   16 bits, as a signed number);
// - Includes(a, b): whether value a covers what value b needs (by default a >= b); a folder is
//   accepted when the running value includes the folder's, and upgraded when the folder's does
//   not include the running one;
// - IsRecorded: whether a value is worth recording in a folder (by default non-zero).
//
// The table is filled once, before other threads read it, and then only read.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Chaine.h"

class QelAppOptions {
public:
    class Option {
    public:
        explicit Option(const char* code) : m_code(code) {}
        virtual ~Option() = default;
        Option(const Option&) = delete;
        Option& operator=(const Option&) = delete;

        const Chaine& Code() const { return m_code; }
        virtual std::int16_t ToValue(int stored) const;
        virtual bool Includes(std::int16_t a, std::int16_t b) const;
        virtual bool IsRecorded(std::int16_t value) const;

    private:
        Chaine m_code;
    };

    // The running application's table.
    static QelAppOptions& Default();

    QelAppOptions() = default;
    QelAppOptions(const QelAppOptions&) = delete;
    QelAppOptions& operator=(const QelAppOptions&) = delete;

    int OptionCount() const { return static_cast<int>(m_options.size()); }
    // The option at `index` in table order; null outside the table.
    const Option* FromPos(int index) const;
    // The option of that code (ignoring case), or null.
    const Option* Find(const char* code) const;

    // Appends an option with the default operations, or one of the host's own. An empty code or
    // a code already in the table (ignoring case) is refused: false, the table is unchanged.
    bool Add(const char* code);
    bool Add(std::unique_ptr<Option> option);
    void Clear() { m_options.clear(); }

private:
    std::vector<std::unique_ptr<Option>> m_options;
};
