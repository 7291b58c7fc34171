#pragma once
// QelInterfaceID: the 128-bit identifier of an interface, laid out as the platform's GUID, which
// QelUnknown::QueryInterface is asked for.

#include <cstdint>

struct QelInterfaceID {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    friend bool operator==(const QelInterfaceID& a, const QelInterfaceID& b) noexcept {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) {
            return false;
        }
        for (int i = 0; i < 8; ++i) {
            if (a.data4[i] != b.data4[i]) {
                return false;
            }
        }
        return true;
    }
};
