#pragma once
// CInfosCore: the record-engine calls on one company record file ("Infos.btr").
//
// Lives for one QelFolder member call: it opens the file at its first operation and closes it in
// its destructor. Results are the engine's status codes (0 = success).

#include <cstdint>

#include "foundation/Chaine.h"

struct sInfos;

class CInfosCore {
public:
    // How the engine opens the file. Shared: others may read and write it meanwhile. Read-only:
    // nothing is written, and a first Read holds the file for the read alone, so that it never
    // keeps an exclusive open out (it sees the record before or after any save). Exclusive: no
    // other open, in this process or another, until the core is destroyed, so that a
    // read-change-save keeps every other writer's change. An open that meets a file in use
    // (status 85: another process holds it exclusively for its own read-change-save, or a copy
    // run holds it) is tried again for a moment before the status is given.
    enum class Access { Shared, ReadOnly, Exclusive };

    explicit CInfosCore(const Chaine& path, Access access = Access::Shared);
    CInfosCore(const CInfosCore&) = delete;
    CInfosCore& operator=(const CInfosCore&) = delete;
    virtual ~CInfosCore();  // closes the file when it is open

    // A new file holding this one record.
    int Create(const sInfos* infos);
    // The file's record. Unless the core only reads, a French record whose revision-1 activity
    // code is missing gets it filled in, and the file is rewritten with it.
    int Read(sInfos* infos);
    // Whether that fill-in applies to the record.
    static bool LacksActiviteRev1(const sInfos& infos);
    // Replaces the file's record.
    int Save(const sInfos* infos);

    int GetLastStatus() const { return m_lastStatus; }
    bool IsOpen() const { return m_open; }

private:
    // With `first`, the open's reading of the file gives the first record, and the last status
    // is that of the record's read once the file is open.
    void Open(sInfos* first = nullptr, std::uint32_t* firstLength = nullptr);

    unsigned char m_posBlock[128] = {};  // the engine's handle of the open file
    Chaine m_path;
    Access m_access;
    bool m_open = false;
    int m_lastStatus = 0;
};
