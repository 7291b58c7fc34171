// The record engine through its call entry: files it creates, files the real engine wrote,
// damaged files, and updates interrupted at every write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outside/btrieve/BtrFaults.h"
#include "outside/btrieve/BtrLayout.h"
#include "outside/btrieve/Btrieve.h"
#include "platform/QelFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Sets the three fields the plain cases need: record length at byte 0, page size at byte 2 and
// file version at byte 5. The rest stays zero, which asks for no index (byte 4), no
// variable-length records (byte 10) and no duplicate pointers (byte 12); the refusal test patches
// those same bytes.
std::array<std::uint8_t, 16> CreationBlock(unsigned recordLength, unsigned pageSize) {
    std::array<std::uint8_t, 16> block{};
    BtrLayout::PutU16(block.data(), recordLength);
    BtrLayout::PutU16(block.data() + 2, pageSize);
    block[5] = BtrLayout::kVersion60;
    return block;
}

// One open of the engine, as the library drives it.
class Rec {
public:
    // Zeroes the whole name buffer and copies at most 259 characters, so the name stays
    // zero-terminated whatever its length. Nothing is opened here; Create and Open pass the stored
    // name on.
    explicit Rec(const Chaine& path) {
        std::memset(m_key, 0, sizeof m_key);
        std::strncpy(m_key, path, sizeof m_key - 1);
    }
    // Closes without looking at the status, so a Rec that was not opened, or is already closed,
    // may simply go out of scope. Tests rely on this to release the file's locks before the next
    // open.
    ~Rec() { Close(); }

    // Key number 0 replaces an existing file and -1 refuses to. With the default, a test can call
    // this again on the same path and start from an empty file.
    int Create(unsigned recordLength = 1368, unsigned pageSize = 1536, short keyNumber = 0) {
        auto block = CreationBlock(recordLength, pageSize);
        return CreateWith(block.data(), 16, keyNumber);
    }
    // Takes the raw block and its length, so that a test can pass a malformed block or a length
    // that is too short. The length is a copy whose address goes to the engine, so the caller's
    // value is not touched.
    int CreateWith(std::uint8_t* block, std::uint16_t length, short keyNumber = 0) {
        std::memset(m_pos, 0, sizeof m_pos);
        return BTRV(B_CREATE, m_pos, block, &length, m_key, keyNumber);
    }
    // Mode: 0 normal, -2 read-only, -4 exclusive.
    int Open(short mode = 0) {
        // The position block is what ties later calls to this open, so it starts zeroed and must
        // then stay unchanged between calls until Close.
        std::memset(m_pos, 0, sizeof m_pos);
        std::uint8_t owner[9] = {};
        std::uint16_t length = 0;
        return BTRV(B_OPEN, m_pos, owner, &length, m_key, mode);
    }
    int Close() { return BTRV(B_CLOSE, m_pos, nullptr, nullptr, m_zero, 0); }
    // The length goes in as the buffer's size and comes back as the record's, so a 74-byte record
    // read with size 4096 leaves a vector of 74 bytes. On failure the vector is emptied. The 0xEE
    // fill keeps an earlier record from passing for one just read.
    int StepFirst(Bytes& record, std::uint16_t size = 1368) {
        record.assign(size, 0xEE);
        std::uint16_t length = size;
        const int status = BTRV(B_STEP_FIRST, m_pos, record.data(), &length, m_zero, -1);
        record.resize(status == 0 ? length : 0);
        return status;
    }
    // Takes the record by value because the engine's entry wants a writable buffer; the caller's
    // bytes cannot change.
    int Insert(Bytes record) {
        std::uint16_t length = static_cast<std::uint16_t>(record.size());
        return BTRV(B_INSERT, m_pos, record.data(), &length, m_zero, -1);
    }
    // Sends no positioning call first, so after a bare Open it depends on the engine taking the
    // file's first record as the one to replace.
    int Update(Bytes record) {
        std::uint16_t length = static_cast<std::uint16_t>(record.size());
        return BTRV(B_UPDATE, m_pos, record.data(), &length, m_zero, -1);
    }

private:
    // The engine's state for this open, carried from call to call. A copy of it in another object
    // would refer to the same open.
    std::uint8_t m_pos[128] = {};
    char m_key[260];
    char m_zero[255] = {};
};

// A pattern that repeats every 7 bytes: 'A' gives ABCDEFGABCDEFG and so on. Neighbouring letters
// differ at every offset, so a record mixed from two versions equals neither of them, and a shift
// by a few bytes shows as well.
Bytes Record(char fill, std::size_t size = 1368) {
    Bytes record(size);
    for (std::size_t i = 0; i < size; ++i) {
        record[i] = static_cast<std::uint8_t>(fill + i % 7);
    }
    return record;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path Fixture(const char* name) {
    return fs::path(QEL_BTRIEVE_FIXTURES) / name;
}

class BtrieveTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT ends a test early, so a fault hook left set cannot interrupt
    // the writes of the next test.
    void TearDown() override { SetBtrFaultHook({}); }

    // A file of the company record's shape holding `record`, updated `updates` times before.
    Chaine FileWith(const Bytes& record, int updates = 0) {
        // Uses EXPECT and not ASSERT, since a fatal assertion can only stand in a function
        // returning void. The file gets `updates` + 2 changes after its creation, and that number
        // decides which control record copy ends up current. The local Rec closes the file before
        // the caller goes on.
        const Chaine path = m_dir.Family("Infos.btr");
        Rec rec(path);
        EXPECT_EQ(rec.Create(), 0);
        EXPECT_EQ(rec.Open(), 0);
        EXPECT_EQ(rec.Insert(Record('z')), 0);
        for (int i = 0; i < updates; ++i) {
            EXPECT_EQ(rec.Update(Record(static_cast<char>('a' + i))), 0);
        }
        EXPECT_EQ(rec.Update(record), 0);
        return path;
    }

    TempDir m_dir;
};

TEST_F(BtrieveTest, CreateInsertStepFirstUpdateAndReopen) {
    const Chaine path = m_dir.Family("Infos.btr");
    Rec rec(path);
    ASSERT_EQ(rec.Create(), 0);
    // Five pages, 7,680 bytes: two control record copies, two allocation table copies and one page
    // more.
    EXPECT_EQ(fs::file_size(m_dir.Path() / "Infos.btr"), 5u * 1536);

    ASSERT_EQ(rec.Open(), 0);
    Bytes read;
    // A new file opens normally but has no record, which is told apart from a read error.
    EXPECT_EQ(rec.StepFirst(read), B_END_OF_FILE);
    ASSERT_EQ(rec.Insert(Record('A')), 0);
    ASSERT_EQ(rec.StepFirst(read), 0);
    EXPECT_EQ(read, Record('A'));
    ASSERT_EQ(rec.Update(Record('B')), 0);
    ASSERT_EQ(rec.Close(), 0);

    // Update right after Open replaces the one record, as the library relies on.
    ASSERT_EQ(rec.Open(), 0);
    ASSERT_EQ(rec.StepFirst(read), 0);
    EXPECT_EQ(read, Record('B'));
    ASSERT_EQ(rec.Close(), 0);
    ASSERT_EQ(rec.Open(), 0);
    // 24 updates in one open. If each took a new page, the file would end far above the six pages
    // checked below.
    for (char c = 'C'; c <= 'Z'; ++c) {
        ASSERT_EQ(rec.Update(Record(c)), 0);
    }
    ASSERT_EQ(rec.Close(), 0);
    ASSERT_EQ(rec.Open(), 0);
    ASSERT_EQ(rec.StepFirst(read), 0);
    EXPECT_EQ(read, Record('Z'));
    // Shadow copies reuse the page freed by the previous update: the file does not grow.
    EXPECT_EQ(fs::file_size(m_dir.Path() / "Infos.btr"), 6u * 1536);
}

TEST_F(BtrieveTest, CreatedFileHasTheFormatsLayout) {
    const Chaine path = FileWith(Record('A'));
    const Bytes file = ReadAll(m_dir.Path() / "Infos.btr");
    // Turns a page number into its address in the file image, so page(2) starts at byte 3072.
    auto page = [&](unsigned n) { return file.data() + n * 1536; };
    using namespace BtrLayout;
    // Insert and update: each wrote the other control record copy, with a higher usage count.
    EXPECT_EQ(std::memcmp(page(0), "FC\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(page(1), "FC\0\0", 4), 0);
    EXPECT_EQ(U32(page(1) + kFcrUsageCount), 2u);
    EXPECT_EQ(U32(page(0) + kFcrUsageCount), 3u);
    // Page 0 is the current copy because its count, 3, is above page 1's 2.
    const std::uint8_t* fcr = page(0);
    EXPECT_EQ(U16(fcr + kFcrPageSize), 1536);
    EXPECT_EQ(U16(fcr + kFcrKeyCount), 0);
    EXPECT_EQ(U16(fcr + kFcrRecordLength), 1368);
    // 1368 bytes of record plus the 2-byte usage count stored in front of it.
    EXPECT_EQ(U16(fcr + kFcrPhysicalLength), 1370);
    EXPECT_EQ(Swapped32(fcr + kFcrRecordCount), 1u);
    EXPECT_EQ(U16(fcr + kFcrVersion), 0x0600);
    // A 1536-byte page has room for one slot of 1370 bytes, and the record takes it, so no free
    // slot remains.
    EXPECT_EQ(Swapped32(fcr + kFcrFreeSlot), kNoSlot);
    const std::uint8_t* pat = page(2);
    EXPECT_EQ(pat[0], 'P');
    EXPECT_EQ(pat[1], 'P');
    // The allocation table is also kept twice. The table that belongs to a control record is the
    // one carrying the same count.
    EXPECT_EQ(U32(pat + kPatUsageCount), U32(fcr + kFcrUsageCount));
    // The table's first entry gives the physical page where the first data page now lies. Updates
    // move that page, so it has to be looked up here and not assumed.
    const PageRef data = GetPageRef(pat + kPatEntries);
    EXPECT_EQ(data.type, kTypeData);
    const std::uint8_t* dataPage = page(data.page);
    // The data page's own header holds its logical number, 1, not its place in the file. It stays
    // the same when the page is written elsewhere.
    EXPECT_EQ(GetPageRef(dataPage).page, 1u);
    EXPECT_EQ(GetPageRef(dataPage).type, kTypeData);
    EXPECT_NE(U16(dataPage + kDataUsage) & kDataPageBit, 0);
    EXPECT_EQ(U16(dataPage + kDataSlots), 2);  // the record's own usage count: insert + update
    EXPECT_EQ(std::memcmp(dataPage + kDataSlots + 2, Record('A').data(), 1368), 0);
}

// The higher count marks the current copy, so a count that went from 0xFFFFFFFF to 0 would make
// the older copy win at the next open. The change has to be refused before that.
TEST_F(BtrieveTest, ASaveThatWouldWrapTheUsageCountIsRefused) {
    using namespace BtrLayout;
    const Chaine path = FileWith(Record('A'));
    // Both current copies (the control record of page 0 and the allocation table of the same
    // count) brought to two below the count's end.
    Bytes file = ReadAll(m_dir.Path() / "Infos.btr");
    const std::uint32_t current = U32(file.data() + kFcrUsageCount);
    PutU32(file.data() + kFcrUsageCount, 0xFFFFFFFEu);
    // Changes the table whose count equals the control record's and leaves the other alone.
    // Raising the control record alone would leave it without a matching table.
    for (unsigned pat : {kFirstPatPage, kFirstPatPage + 1}) {
        if (U32(file.data() + pat * 1536 + kPatUsageCount) == current) {
            PutU32(file.data() + pat * 1536 + kPatUsageCount, 0xFFFFFFFEu);
        }
    }
    WriteAll(m_dir.Path() / "Infos.btr", file);

    Rec rec(path);
    ASSERT_EQ(rec.Open(), 0);
    EXPECT_EQ(rec.Update(Record('B')), 0);  // the count's last value
    EXPECT_EQ(rec.Update(Record('C')), B_OPERATION_NOT_ALLOWED);
    EXPECT_EQ(rec.Insert(Record('D')), B_OPERATION_NOT_ALLOWED);
    ASSERT_EQ(rec.Close(), 0);
    // Opens again to show that the two refused changes left nothing behind: the last accepted
    // record is still the current one.
    ASSERT_EQ(rec.Open(), 0);
    Bytes read;
    ASSERT_EQ(rec.StepFirst(read), 0);
    EXPECT_EQ(read, Record('B'));
}

// Each case breaks one thing in an otherwise acceptable request, so the expected status can come
// from that fault alone.
TEST_F(BtrieveTest, CreateRefusesWhatItDoesNotSupport) {
    struct Case {
        const char* what;
        unsigned recordLength, pageSize;
        // Offset of the block byte to patch with `value`; 0 means no patch. Byte 0 itself belongs
        // to the record length, which has its own field, so nothing is lost by that.
        std::size_t byte;
        std::uint8_t value;
        std::uint16_t blockLength;
        int status;
    };
    const Case cases[] = {
        {"short creation block", 1368, 1536, 0, 0, 15, B_DATA_BUFFER_LENGTH},
        {"page size not a multiple of 512", 100, 1000, 0, 0, 16, B_PAGE_SIZE_ERROR},
        {"page size above 4096", 100, 8192, 0, 0, 16, B_PAGE_SIZE_ERROR},
        {"an index", 1368, 1536, 4, 1, 16, B_NUMBER_OF_KEYS},
        {"another file version", 1368, 1536, 5, 0x70, 16, B_OPERATION_NOT_ALLOWED},
        {"variable-length records", 1368, 1536, 10, 1, 16, B_OPERATION_NOT_ALLOWED},
        {"duplicate pointers", 1368, 1536, 12, 2, 16, B_OPERATION_NOT_ALLOWED},
        {"empty records", 0, 1536, 0, 0, 16, B_INVALID_RECORD_LENGTH},
        {"a record that does not fit a page", 1529, 1536, 0, 0, 16, B_INVALID_RECORD_LENGTH},
    };
    for (const Case& c : cases) {
        auto block = CreationBlock(c.recordLength, c.pageSize);
        if (c.byte != 0) {
            block[c.byte] = c.value;
        }
        Rec rec(m_dir.Family("x.btr"));
        EXPECT_EQ(rec.CreateWith(block.data(), c.blockLength), c.status) << c.what;
        // A refusal must come before a file is made. All cases share one name, so a file left by
        // one would also disturb the next.
        EXPECT_FALSE(fs::exists(m_dir.Path() / "x.btr")) << c.what;
    }
    EXPECT_EQ(Rec(m_dir.Family("missing/x.btr")).Create(), B_CREATE_IO_ERROR);
    EXPECT_EQ(Rec("").Create(), B_INVALID_FILENAME);
    // A page loses 8 bytes to overhead for a single record, two of them the record's usage count:
    // 1528 + 8 fills 1536 exactly, while 1529 was refused above.
    EXPECT_EQ(Rec(m_dir.Family("x.btr")).Create(1528, 1536), 0);  // the largest record that fits

    // Key number -1 keeps an existing file; 0 replaces it.
    const Chaine path = FileWith(Record('A'));
    EXPECT_EQ(Rec(path).Create(1368, 1536, -1), B_FILE_EXISTS);
    Rec rec(path);
    Bytes read;
    // The refused Create must have left the record in place. The same object then creates with key
    // number 0, after which the file is empty.
    ASSERT_EQ(rec.Open(), 0);
    EXPECT_EQ(rec.StepFirst(read), 0);
    ASSERT_EQ(rec.Close(), 0);
    EXPECT_EQ(rec.Create(), 0);
    ASSERT_EQ(rec.Open(), 0);
    EXPECT_EQ(rec.StepFirst(read), B_END_OF_FILE);
}

TEST_F(BtrieveTest, OpenHoldsASharedLock) {
    const Chaine path = FileWith(Record('A'));
    Rec rec(path);
    ASSERT_EQ(rec.Open(), 0);
    QelFile exclusive;
    // The share-mode layer and the engine must respect each other's locks. Here the engine holds
    // the file first; further down the order is reversed.
    EXPECT_FALSE(
        exclusive.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    EXPECT_EQ(Rec(path).Create(), B_FILE_IN_USE);  // nor is it replaced while open
    Rec second(path);
    EXPECT_EQ(second.Open(), 0);  // another shared open is fine
    ASSERT_EQ(rec.Close(), 0);
    ASSERT_EQ(second.Close(), 0);

    // Succeeds only if both engine opens gave up their locks when they closed.
    ASSERT_TRUE(
        exclusive.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    EXPECT_EQ(rec.Open(), B_FILE_IN_USE);
    exclusive.Close();
    EXPECT_EQ(rec.Open(), 0);
}

TEST_F(BtrieveTest, OpenModes) {
    const Chaine path = FileWith(Record('A'));
    Rec reader(path);
    ASSERT_EQ(reader.Open(-2), 0);
    Bytes read;
    EXPECT_EQ(reader.StepFirst(read), 0);
    EXPECT_EQ(reader.Update(Record('B')), B_ACCESS_DENIED);
    Rec exclusive(path);
    // An exclusive open needs the file to itself, so even a read-only open stands in its way.
    EXPECT_EQ(exclusive.Open(-4), B_FILE_IN_USE) << "another open exists";
    ASSERT_EQ(reader.Close(), 0);

    ASSERT_EQ(exclusive.Open(-4), 0);
    // While one open is exclusive, a second is refused in all three modes, read-only included.
    for (const short mode : {0, -2, -4}) {
        EXPECT_EQ(Rec(path).Open(mode), B_FILE_IN_USE) << mode;
    }
    EXPECT_TRUE(QelFile::IsInUse(path));
    ASSERT_EQ(exclusive.StepFirst(read), 0);
    ASSERT_EQ(exclusive.Update(Record('C')), 0);
    ASSERT_EQ(exclusive.Close(), 0);
    ASSERT_EQ(reader.Open(), 0);
    ASSERT_EQ(reader.StepFirst(read), 0);
    EXPECT_EQ(read, Record('C'));
}

TEST_F(BtrieveTest, OpenWithTheFirstRecord) {
    const Chaine path = FileWith(Record('A'));
    // Like Rec, but opening through the call that also reads the first record. The position block
    // it fills is then used with the ordinary entry for Update and Close.
    struct Open {
        std::uint8_t pos[128] = {};
        Bytes record = Bytes(1368);
        // Starts at a value other than 0, so a call that leaves it alone is not taken for a record
        // read.
        int step = -1;
        int Call(const Chaine& file, signed char mode, std::uint32_t size = 1368) {
            std::uint32_t length = size;
            // Two results come back: the return value tells of the open, `step` of the read. A
            // caller has to check both.
            const int status = BtrOpenStepFirst(pos, file, mode, record.data(), &length, &step);
            record.resize(step == 0 ? length : 0);
            return status;
        }
        int Close() { return BTRV(B_CLOSE, pos, nullptr, nullptr, nullptr, 0); }
    };
    // A read-change-save: the record comes with the exclusive open, which an Update follows.
    Open exclusive;
    ASSERT_EQ(exclusive.Call(path, -4), 0);
    ASSERT_EQ(exclusive.step, 0);
    EXPECT_EQ(exclusive.record, Record('A'));
    Open meanwhile;
    EXPECT_EQ(meanwhile.Call(path, -2), B_FILE_IN_USE);
    EXPECT_EQ(meanwhile.Close(), B_FILE_NOT_OPEN) << "nothing is open after a failed open";
    std::uint16_t length = 1368;
    Bytes changed = Record('B');
    EXPECT_EQ(BTRV(B_UPDATE, exclusive.pos, changed.data(), &length, nullptr, -1), 0);
    ASSERT_EQ(exclusive.Close(), 0);

    // A read-only one sees the change and writes nothing; a short buffer leaves the file open.
    Open reader;
    ASSERT_EQ(reader.Call(path, -2), 0);
    EXPECT_EQ(reader.record, Record('B'));
    EXPECT_EQ(BTRV(B_UPDATE, reader.pos, changed.data(), &length, nullptr, -1), B_ACCESS_DENIED);
    ASSERT_EQ(reader.Close(), 0);
    // 100 bytes cannot hold the 1368-byte record, so the read fails while the open succeeds. The
    // caller still owns an open file and must close it, as the next lines do.
    ASSERT_EQ(reader.Call(path, -2, 100), 0);
    EXPECT_EQ(reader.step, B_DATA_BUFFER_LENGTH);
    EXPECT_EQ(reader.Close(), 0);
    EXPECT_EQ(reader.Call(m_dir.Family("none.btr"), 0), B_FILE_NOT_FOUND);
}

// The record alone, as a reader that needs nothing more takes it: the file is held for the read
// only, so that no exclusive holder, in the engine or in the share-mode layer, refuses it.
TEST_F(BtrieveTest, ReadFirstGivesTheRecordBesideAnyHolder) {
    const Chaine path = FileWith(Record('A'));
    // Follows the same rule as Rec::StepFirst: filled beforehand, cut to the returned length on
    // success, emptied on failure.
    auto read = [](const Chaine& file, Bytes& record, std::uint32_t size = 1368) {
        record.assign(size, 0xEE);
        std::uint32_t length = size;
        const int status = BtrReadFirst(file, record.data(), &length);
        record.resize(status == 0 ? length : 0);
        return status;
    };
    Bytes record;
    ASSERT_EQ(read(path, record), 0);
    EXPECT_EQ(record, Record('A'));

    Rec exclusive(path);  // a read-change-save
    ASSERT_EQ(exclusive.Open(-4), 0);
    // The read succeeds beside an exclusive open that refuses an ordinary one, and it must not
    // disturb that open, whose Update follows.
    ASSERT_EQ(read(path, record), 0);
    EXPECT_EQ(record, Record('A'));
    ASSERT_EQ(exclusive.Update(Record('B')), 0);
    ASSERT_EQ(read(path, record), 0);
    EXPECT_EQ(record, Record('B')) << "the saved record, at once";
    ASSERT_EQ(exclusive.Close(), 0);

    QelFile held;  // as a copy run holds the files it carries
    ASSERT_TRUE(
        held.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    ASSERT_EQ(read(path, record), 0);
    EXPECT_EQ(record, Record('B'));
    EXPECT_EQ(Rec(path).Open(-2), B_FILE_IN_USE) << "an open still is refused";
    held.Close();

    // What does not read gives the statuses of Open and Step First; a file held exclusively
    // that does not read yet (a copy run's empty placeholder) is in use.
    m_dir.Write("empty.btr", "");
    m_dir.Write("text.btr", "not a record file");
    // A plain blocking open of a pipe for reading waits until a writer appears, and here none
    // does. The case thus also checks that the call comes back at all.
    ASSERT_EQ(::mkfifo((m_dir.Path() / "pipe.btr").c_str(), 0600), 0);
    std::filesystem::create_directory(m_dir.Path() / "dir.btr");
    // "empty.btr" stands here twice. Its content is the same, but the status depends on whether
    // someone holds it: not a record file when free, in use when held.
    struct Case {
        const char* name;
        bool holdExclusively;
        int status;
    } const cases[] = {
        {"none.btr", false, B_FILE_NOT_FOUND},     {"empty.btr", false, B_NOT_A_BTRIEVE_FILE},
        {"empty.btr", true, B_FILE_IN_USE},        {"text.btr", false, B_NOT_A_BTRIEVE_FILE},
        {"pipe.btr", false, B_NOT_A_BTRIEVE_FILE}, {"dir.btr", false, B_PERMISSION_ERROR},
    };
    for (const Case& c : cases) {
        QelFile holder;
        if (c.holdExclusively) {
            ASSERT_TRUE(holder.Open(m_dir.Family(c.name), QelFile::GenericRead, QelFile::ShareNone,
                                    QelFile::Disposition::OpenExisting));
        }
        EXPECT_EQ(read(m_dir.Family(c.name), record), c.status) << c.name << " held " << c.holdExclusively;
    }
    EXPECT_EQ(read(path, record, 100), B_DATA_BUFFER_LENGTH);
    // The name of 300 characters has to be refused before the length is used, since that pointer
    // is null.
    EXPECT_EQ(BtrReadFirst(std::string(300, 'a').c_str(), record.data(), nullptr), B_INVALID_FILENAME);
}

TEST_F(BtrieveTest, TwoOpensSeeEachOthersChanges) {
    const Chaine path = FileWith(Record('A'));
    Rec first(path), second(path);
    ASSERT_EQ(first.Open(), 0);
    ASSERT_EQ(second.Open(), 0);
    Bytes read;
    // Lets the second open read the old record first. If it kept that page or the control record
    // without checking again, the next read would still give 'A'.
    ASSERT_EQ(second.StepFirst(read), 0);
    ASSERT_EQ(first.Update(Record('B')), 0);
    ASSERT_EQ(second.StepFirst(read), 0);
    EXPECT_EQ(read, Record('B'));
    // The second open's change has to build on the first one's, not on the state it saw when it
    // opened.
    ASSERT_EQ(second.Update(Record('C')), 0);
    ASSERT_EQ(first.StepFirst(read), 0);
    EXPECT_EQ(read, Record('C'));
}

TEST_F(BtrieveTest, CallsOnAClosedOrUnknownBlock) {
    Rec rec(m_dir.Family("none.btr"));
    Bytes read;
    // A failed open must leave the position block closed, so that the calls below report a file
    // not open. It must not create the missing file either.
    EXPECT_EQ(rec.Open(), B_FILE_NOT_FOUND);
    EXPECT_EQ(rec.StepFirst(read), B_FILE_NOT_OPEN);
    EXPECT_EQ(rec.Insert(Record('A')), B_FILE_NOT_OPEN);
    EXPECT_EQ(rec.Update(Record('A')), B_FILE_NOT_OPEN);
    EXPECT_EQ(rec.Close(), B_FILE_NOT_OPEN);
    EXPECT_FALSE(fs::exists(m_dir.Path() / "none.btr"));
    std::uint8_t pos[128] = {};
    // An unknown operation number is refused for itself, before the unopened block or the null
    // pointers matter.
    EXPECT_EQ(BTRV(99, pos, nullptr, nullptr, nullptr, 0), B_INVALID_OPERATION);
}

TEST_F(BtrieveTest, RecordLengthsOtherThanTheFilesAreRefused) {
    Rec rec(m_dir.Family("small.btr"));
    ASSERT_EQ(rec.Create(100, 1024), 0);
    ASSERT_EQ(rec.Open(), 0);
    EXPECT_EQ(rec.Insert(Record('A')), B_DATA_BUFFER_LENGTH);  // 1368 bytes for records of 100
    ASSERT_EQ(rec.Insert(Record('A', 100)), 0);
    ASSERT_EQ(rec.Insert(Record('B', 100)), 0);  // the page's second slot
    Bytes read;
    // A buffer one byte too short is refused and not filled with a truncated record.
    EXPECT_EQ(rec.StepFirst(read, 99), B_DATA_BUFFER_LENGTH);
    ASSERT_EQ(rec.StepFirst(read), 0);  // a larger buffer gets the record and its length
    EXPECT_EQ(read, Record('A', 100));
    EXPECT_EQ(rec.Update(Record('C', 99)), B_DATA_BUFFER_LENGTH);
}

TEST_F(BtrieveTest, InsertFillsPagesThenAddsOne) {
    Rec rec(m_dir.Family("many.btr"));
    // Each record takes 502 bytes with its usage count, so two fit in 1024 and a third does not.
    // Five inserts therefore need three data pages: A and B, C and D, then E.
    ASSERT_EQ(rec.Create(500, 1024), 0);  // two slots a page
    ASSERT_EQ(rec.Open(), 0);
    for (char c = 'A'; c < 'F'; ++c) {
        ASSERT_EQ(rec.Insert(Record(c, 500)), 0) << c;
    }
    ASSERT_EQ(rec.Close(), 0);
    ASSERT_EQ(rec.Open(), 0);
    Bytes read;
    ASSERT_EQ(rec.StepFirst(read), 0);
    EXPECT_EQ(read, Record('A', 500));
    const Bytes file = ReadAll(m_dir.Path() / "many.btr");
    // Offset 4 of each control record copy holds its usage count, and the higher one marks the
    // current copy. An odd or even number of changes decides which it is, so the test picks it by
    // comparison.
    const unsigned current = BtrLayout::U32(file.data() + 4) > BtrLayout::U32(file.data() + 1024 + 4) ? 0 : 1;
    EXPECT_EQ(BtrLayout::Swapped32(file.data() + current * 1024 + BtrLayout::kFcrRecordCount), 5u);
}

TEST_F(BtrieveTest, FilesOfTheRealEngineRead) {
    // A fresh 6.1 file with three indexes and no record, and a 5.x file: both are read, neither
    // is written (the engine maintains no index and writes no 5.x file).
    fs::copy_file(Fixture("MULTIACS.DAT"), m_dir.Path() / "MULTIACS.DAT");
    fs::copy_file(Fixture("MBBSEMU.DAT"), m_dir.Path() / "MBBSEMU.DAT");
    // The copies take over the fixtures' read-only permissions. Without write access added, the
    // refusals below could come from the file system and would say nothing about the engine.
    fs::permissions(m_dir.Path() / "MULTIACS.DAT", fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(m_dir.Path() / "MBBSEMU.DAT", fs::perms::owner_write, fs::perm_options::add);

    Bytes read;
    Rec multi(m_dir.Family("multiacs.dat"));  // names ignore case
    ASSERT_EQ(multi.Open(), 0);
    EXPECT_EQ(multi.StepFirst(read, 4096), B_END_OF_FILE);
    EXPECT_EQ(multi.Insert(Record('A', 128)), B_ACCESS_DENIED);

    Rec mbbs(m_dir.Family("MBBSEMU.DAT"));
    ASSERT_EQ(mbbs.Open(), 0);
    ASSERT_EQ(mbbs.StepFirst(read, 4096), 0);
    // The buffer offered is 4096 bytes, so 74 is the length the engine reported for the file's
    // records.
    ASSERT_EQ(read.size(), 74u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data()) + 2), "Sysop");
    EXPECT_EQ(mbbs.Update(read), B_ACCESS_DENIED);

    // The refused changes, and the opens themselves, must not alter a single byte.
    EXPECT_EQ(ReadAll(m_dir.Path() / "MULTIACS.DAT"), ReadAll(Fixture("MULTIACS.DAT")));
    EXPECT_EQ(ReadAll(m_dir.Path() / "MBBSEMU.DAT"), ReadAll(Fixture("MBBSEMU.DAT")));

    // The fixtures themselves are read-only files: they open for reading.
    Rec readOnly(Chaine(Fixture("MULTIACS.DAT").string()));
    ASSERT_EQ(readOnly.Open(), 0);
    EXPECT_EQ(readOnly.StepFirst(read, 4096), B_END_OF_FILE);
}

TEST_F(BtrieveTest, DamagedFilesGiveAStatusAndStayUntouched) {
    const Chaine good = FileWith(Record('A'));
    const Bytes base = ReadAll(m_dir.Path() / "Infos.btr");
    using namespace BtrLayout;
    // Gives each case its own changed copy of the good file, so the damage does not add up from
    // case to case.
    auto edit = [&](auto change) {
        Bytes bytes = base;
        change(bytes);
        return bytes;
    };
    // Byte offsets of the current control record, of the allocation table with the same count, and
    // of the other control record. After FileWith's two changes the counts are 3 on page 0 and 2
    // on page 1, so `fcr` is 0 and `stale` is 1536.
    const std::size_t fcr = U32(&base[4]) > U32(&base[1536 + 4]) ? 0 : 1536;
    const std::size_t pat = U32(&base[2 * 1536 + 4]) == U32(&base[fcr + 4]) ? 2 * 1536 : 3 * 1536;
    const std::size_t stale = 1536 - fcr;
    struct Case {
        const char* what;
        Bytes bytes;
        // Expected statuses. `stepFirst` counts only where `open` is 0, since otherwise there is
        // nothing to read from.
        int open, stepFirst;
    };
    const std::vector<Case> cases = {
        {"zero length", {}, B_NOT_A_BTRIEVE_FILE, 0},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, B_NOT_A_BTRIEVE_FILE, 0},
        {"zeros", Bytes(8192, 0), B_NOT_A_BTRIEVE_FILE, 0},
        {"truncated inside the control record", Bytes(base.begin(), base.begin() + 100), B_IO_ERROR, 0},
        {"truncated before the data page", Bytes(base.begin(), base.begin() + 4 * 1536), 0, B_IO_ERROR},
        {"truncated inside the allocation table", edit([](Bytes& b) { b.resize(3 * 1536 + 10); }), B_IO_ERROR,
         0},
        {"wrong signature", edit([&](Bytes& b) {
             // Both copies are damaged here and in the next cases; with one intact copy the engine
             // would fall back on it.
             b[0] = 'X';
             b[1536] = 'X';
         }),
         B_NOT_A_BTRIEVE_FILE, 0},
        {"huge page size", edit([&](Bytes& b) {
             // 0xFE00 is 65,024, which is 127 times 512. It passes as a multiple of 512, so the
             // upper limit has to catch it.
             PutU16(&b[8], 0xFE00);
             PutU16(&b[1536 + 8], 0xFE00);
         }),
         B_PAGE_SIZE_ERROR, 0},
        {"record longer than a page", edit([&](Bytes& b) {
             PutU16(&b[0x16], 2000);
             PutU16(&b[1536 + 0x16], 2000);
         }),
         B_IO_ERROR, 0},
        {"variable-length records", edit([&](Bytes& b) { PutU16(&b[fcr + kFcrUserFlags], 1); }), 0,
         B_NOT_A_BTRIEVE_FILE},
        {"no allocation table", edit([&](Bytes& b) {
             b[2 * 1536] = 'X';
             b[3 * 1536] = 'X';
         }),
         B_IO_ERROR, 0},
        {"data page beyond the end", edit([&](Bytes& b) {
             // Page 900 would start at byte 1,382,400, in a file of a few pages.
             PutPageRef(&b[pat + kPatEntries], {900, kTypeData});
         }),
         0, B_IO_ERROR},
        {"data page that is another page", edit([&](Bytes& b) {
             // Page 2 exists but holds an allocation table. The length of the file cannot reveal
             // this, so the reader must check that the page is the one it asked for.
             PutPageRef(&b[pat + kPatEntries], {2, kTypeData});
         }),
         0, B_IO_ERROR},
        // A damaged current control record: the other copy, one change older, is read.
        {"current control record torn", edit([&](Bytes& b) { std::fill_n(&b[fcr], 1536, 0xFF); }), 0, 0},
        {"stale control record torn", edit([&](Bytes& b) { std::fill_n(&b[stale], 1536, 0xFF); }), 0, 0},
    };
    for (const Case& c : cases) {
        const fs::path file = m_dir.Path() / "bad.btr";
        WriteAll(file, c.bytes);
        Rec rec(m_dir.Family("bad.btr"));
        EXPECT_EQ(rec.Open(), c.open) << c.what;
        Bytes read;
        if (c.open == 0) {
            EXPECT_EQ(rec.StepFirst(read), c.stepFirst) << c.what;
            // The status is left unchecked because it differs by case: a file with one torn
            // control record can still be updated, the unreadable ones cannot. What matters for
            // the latter is the comparison of bytes below.
            rec.Update(Record('Q'));
            rec.Close();
        } else {
            EXPECT_EQ(rec.Update(Record('Q')), B_FILE_NOT_OPEN) << c.what;
        }
        if (c.open != 0 || c.stepFirst != 0) {
            EXPECT_EQ(ReadAll(file), c.bytes) << c.what;  // nothing written to a file it cannot read
        }
        // The open that reads the first record with it tells the same.
        WriteAll(file, c.bytes);
        std::uint8_t pos[128] = {};
        Bytes first(1368);
        std::uint32_t length = 1368;
        int step = -1;
        EXPECT_EQ(BtrOpenStepFirst(pos, m_dir.Family("bad.btr"), -2, first.data(), &length, &step), c.open)
            << c.what;
        if (c.open == 0) {
            EXPECT_EQ(step, c.stepFirst) << c.what;
            EXPECT_EQ(BTRV(B_CLOSE, pos, nullptr, nullptr, nullptr, 0), 0) << c.what;
        }
    }
}

// Interrupts a change at write `at` with `fault`; returns the change's status.
int Interrupt(Rec& rec, bool insert, int at, BtrFault fault) {
    // The hook is asked at each write, numbered from 0, and faults the one that equals `at`. An
    // update makes three, so `at` 3 faults nothing and lets the change complete.
    SetBtrFaultHook([at, fault](int write) { return write == at ? fault : BtrFault::None; });
    const int status = insert ? rec.Insert(Record('N')) : rec.Update(Record('N'));
    // Removed before returning, so that the caller's later changes run undisturbed.
    SetBtrFaultHook({});
    return status;
}

TEST_F(BtrieveTest, AnUpdateInterruptedAtAnyWriteLeavesTheOldOrTheNewRecord) {
    for (BtrFault fault : {BtrFault::Crash, BtrFault::TornCrash, BtrFault::DiskFull}) {
        for (int prior = 0; prior < 2; ++prior) {  // both parities of the control record copies
            // Writes 0 to 2 are interrupted in turn; 3 is the run without a fault, which must give
            // the new record.
            for (int at = 0; at <= 3; ++at) {
                const Chaine path = FileWith(Record('O'), prior);
                Rec rec(path);
                ASSERT_EQ(rec.Open(), 0);
                const int status = Interrupt(rec, false, at, fault);
                SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(fault) << " prior " << prior
                                                  << " at write " << at);
                Bytes read;
                if (fault == BtrFault::DiskFull && at < 3) {
                    EXPECT_EQ(status, B_DISK_FULL);
                    ASSERT_EQ(rec.StepFirst(read), 0);  // the same open goes on with the old record
                    EXPECT_EQ(read, Record('O'));
                }
                rec.Close();
                // A separate open, as after a restart, so the result comes from the file and not
                // from what the interrupted open remembered.
                Rec after(path);
                ASSERT_EQ(after.Open(), 0);
                ASSERT_EQ(after.StepFirst(read), 0);
                // Only the control record's write makes the change: until then the old record.
                // A torn control record whose first sector reached the disk holds every field.
                const bool changed = at == 3 || (at == 2 && fault == BtrFault::TornCrash);
                EXPECT_EQ(read, changed ? Record('N') : Record('O'));
                // A change torn at its last write reports failure although the new record stands.
                // A failed status therefore does not prove that the old record is still there.
                EXPECT_EQ(status == 0, at == 3);
                // And the file goes on working.
                ASSERT_EQ(after.Update(Record('P')), 0);
                ASSERT_EQ(after.Close(), 0);
                ASSERT_EQ(after.Open(), 0);
                ASSERT_EQ(after.StepFirst(read), 0);
                EXPECT_EQ(read, Record('P'));
            }
        }
    }
}

TEST_F(BtrieveTest, AProcessKilledAtAnyWriteOfAnUpdateLeavesTheOldOrTheNewRecord) {
    for (int at = 0; at <= 3; ++at) {
        const Chaine path = FileWith(Record('O'));
        // A real process death, unlike the hook's simulated crash: no code of the engine runs
        // afterwards to clean up or unlock.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child dies just before write `at`, holding the file open and locked.
            SetBtrFaultHook([at](int write) {
                // SIGKILL cannot be caught, so write `at` is not made and no destructor runs.
                if (write == at) {
                    ::kill(::getpid(), SIGKILL);
                }
                return BtrFault::None;
            });
            // No assertions in the child, since the parent would not see them fail; it judges by
            // the exit status and the file. Ending with _exit skips the exit handlers and the
            // destructors of the objects inherited from the parent.
            Rec rec(path);
            rec.Open();
            rec.Update(Record('N'));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WIFSIGNALED(status), at < 3) << at;
        Rec after(path);
        ASSERT_EQ(after.Open(), 0) << at;  // the dead process's locks went with it
        Bytes read;
        ASSERT_EQ(after.StepFirst(read), 0) << at;
        // Dying before write 2, the control record's, still leaves the old record, as that write
        // alone makes the change.
        EXPECT_EQ(read, at < 3 ? Record('O') : Record('N')) << at;
        EXPECT_EQ(after.Update(Record('P')), 0) << at;
    }
}

// Starts from a file without records, so the old state to be kept is an empty file, and Step First
// must then report its end.
TEST_F(BtrieveTest, AnInsertInterruptedAtAnyWriteLeavesNoRecordOrTheNewOne) {
    for (BtrFault fault : {BtrFault::Crash, BtrFault::TornCrash, BtrFault::DiskFull}) {
        for (int at = 0; at <= 3; ++at) {
            const Chaine path = m_dir.Family("Infos.btr");
            Rec rec(path);
            ASSERT_EQ(rec.Create(), 0);
            ASSERT_EQ(rec.Open(), 0);
            const int status = Interrupt(rec, true, at, fault);
            rec.Close();
            Rec after(path);
            ASSERT_EQ(after.Open(), 0);
            Bytes read;
            const bool changed = at == 3 || (at == 2 && fault == BtrFault::TornCrash);
            EXPECT_EQ(after.StepFirst(read), changed ? 0 : B_END_OF_FILE) << at;
            EXPECT_EQ(status == 0, at == 3);
            if (changed) {
                EXPECT_EQ(read, Record('N'));
            } else {
                // Pages written by the interrupted insert must not get in the way of the next one,
                // nor show up as a record.
                ASSERT_EQ(after.Insert(Record('M')), 0);
                ASSERT_EQ(after.StepFirst(read), 0);
                EXPECT_EQ(read, Record('M'));
            }
        }
    }
}

TEST_F(BtrieveTest, AnInterruptedCreateLeavesTheOldFile) {
    // Made once for all runs: each failed Create has to leave it whole for the next.
    const Chaine path = FileWith(Record('O'));
    for (BtrFault fault : {BtrFault::Crash, BtrFault::DiskFull}) {
        // One run for each of the five pages a new file consists of, so each of these writes is
        // interrupted once.
        for (int at = 0; at < 5; ++at) {
            SetBtrFaultHook([at, fault](int write) { return write == at ? fault : BtrFault::None; });
            EXPECT_NE(Rec(path).Create(), 0);
            SetBtrFaultHook({});
            // One directory entry means that the old file is there and that a partly written new
            // one was removed.
            EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), {}), 1) << "nothing beside it";
            Rec rec(path);
            Bytes read;
            ASSERT_EQ(rec.Open(), 0);
            ASSERT_EQ(rec.StepFirst(read), 0);
            EXPECT_EQ(read, Record('O'));
        }
    }
}

}  // namespace
