#pragma once
// The tables and fields of a dictionary (see DDicoFormat.h).

#include <cstdint>
#include <vector>

#include "foundation/Chaine.h"
#include "outside/qeldico/DDicoFormat.h"

struct DDicoField {
    Chaine name;
    DDicoFormat::FieldType type = DDicoFormat::FieldType::Text;
    std::uint16_t width = 0;
};

struct DDicoTable {
    Chaine name;
    std::vector<DDicoField> fields;
};
