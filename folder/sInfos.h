#pragma once
// sInfos: the company information record, the one fixed-length record of a folder's "Infos.btr".
//
// The applications of the family define most of the record; the library reads and writes it
// whole and interprets only the fields below. Every other byte is carried through unchanged.
// Strings are NUL-terminated Windows-1252 bytes.

#include <cstddef>
#include <cstring>

struct sInfos {
    static constexpr int kActiviteLength = 4;  // a code of this length is in the revision-1 form

    unsigned char password[32];     // enciphered with the company name as second input
    unsigned char reserved32[8];    // not interpreted
    char raisonSociale[304];        // company name; with its NUL it must end before offset 344
    char codeActivite[667];         // activity code (its real width is the applications')
    char pays[3];                   // two-letter country code, NUL-padded; empty or "FR": France
    unsigned char reserved1014[3];  // not interpreted
    char codeActiviteRev1[351];     // kept copy of a 4-character activity code

    // The company name up to its NUL, never past its field.
    std::size_t RaisonSocialeLength() const {
        const void* end = std::memchr(raisonSociale, 0, sizeof raisonSociale);
        return end ? static_cast<std::size_t>(static_cast<const char*>(end) - raisonSociale)
                   : sizeof raisonSociale;
    }
};

static_assert(sizeof(sInfos) == 1368, "the record file holds records of 1368 bytes");
static_assert(offsetof(sInfos, raisonSociale) == 40);
static_assert(offsetof(sInfos, codeActivite) == 344);
static_assert(offsetof(sInfos, pays) == 1011);
static_assert(offsetof(sInfos, codeActiviteRev1) == 1017);
