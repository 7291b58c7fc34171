/*
 * Checks that dictionaries made by DDicoWriter come back through DDicoHandler, and that both
 * refuse what the format does not hold. SampleWriter supplies a valid dictionary, which the tests
 * save and load as it is or damage in one place. PutU32 changes numbers in the header, and Reseal
 * renews the size and checksum after a change to the body, so that a case reaches the rule it is
 * meant for. A refused load must also leave the handler empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "outside/qeldico/DDicoHandler.h"
#include "outside/qeldico/DDicoWriter.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using DDicoFormat::FieldType;

// Builds three tables with three, one and no fields. The empty one comes last and takes 7 bytes:
// name length 1, name 4, field count 2. Cutting 8 bytes off the end therefore reaches into the
// field Montant before it.
DDicoWriter SampleWriter(std::uint32_t version = 512) {
    DDicoWriter writer(version);
    EXPECT_TRUE(writer.AddTable("Clients"));
    EXPECT_TRUE(writer.AddField("Code", FieldType::Text, 12));
    EXPECT_TRUE(writer.AddField("Soci\xE9t\xE9", FieldType::Text, 64));
    // The letter a is written as \x61 because a hex escape takes in every hex digit that follows:
    // \xE9a would be read as one number too large for a char.
    EXPECT_TRUE(writer.AddField("Cr\xE9\x61tion", FieldType::Date, 4));
    EXPECT_TRUE(writer.AddTable("Ecritures"));
    EXPECT_TRUE(writer.AddField("Montant", FieldType::Decimal, 8));
    EXPECT_TRUE(writer.AddTable("Vide"));
    return writer;
}

// Overwrites four bytes in place, lowest byte first: 512 is stored as 00 02 00 00. The string must
// already reach at + 4.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
}

// Gives the header the size and checksum of the (edited) body, so that the body's own rules
// are what refuses it.
std::string Reseal(std::string bytes) {
    // The view stays valid through both writes, because PutU32 changes bytes without resizing the
    // string. Both numbers lie in the header, outside the body that the checksum covers.
    const std::string_view body = std::string_view(bytes).substr(DDicoFormat::kHeaderSize);
    PutU32(bytes, 16, static_cast<std::uint32_t>(body.size()));
    PutU32(bytes, 20, DDicoFormat::Crc32(body));
    return bytes;
}

TEST(DicoHandler, ReadsWhatTheWriterWrote) {
    TempDir dir;
    const Chaine path = dir.Family("Alpha.0/Compta.dic");
    // Save does not create directories, so the folder has to exist first.
    fs::create_directories(dir.Path() / "Alpha.0");
    ASSERT_TRUE(SampleWriter().Save(path));

    DDicoHandler handler;
    // A successful load returns the handler itself, a refused one nullptr.
    EXPECT_EQ(handler.Load(path, DDicoHandler::kLoadVersion), &handler);
    EXPECT_EQ(handler.GetVersion(), 512u);
    EXPECT_TRUE(handler.Tables().empty()) << "mode 2 keeps only the version";

    // Names ignore case on disk, as on Windows.
    ASSERT_NE(handler.Load(dir.Family("ALPHA.0/compta.DIC"), DDicoHandler::kLoadTables), nullptr);
    // The same handler now loads in the other mode, which fills in the tables that the first load
    // left out.
    ASSERT_EQ(handler.Tables().size(), 3u);
    EXPECT_EQ(handler.Tables()[0].name, Chaine("Clients"));
    ASSERT_EQ(handler.Tables()[0].fields.size(), 3u);
    EXPECT_EQ(handler.Tables()[0].fields[1].name, Chaine("Soci\xE9t\xE9"));
    EXPECT_EQ(handler.Tables()[0].fields[1].width, 64);
    EXPECT_EQ(handler.Tables()[0].fields[2].type, FieldType::Date);
    EXPECT_EQ(handler.Tables()[1].fields[0].type, FieldType::Decimal);
    EXPECT_TRUE(handler.Tables()[2].fields.empty());
}

TEST(DicoHandler, RefusesAnythingElseAndForgetsThePreviousFile) {
    const std::string good = SampleWriter().Bytes();
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
    };
    const Case cases[] = {
        {"empty file", [] { return std::string(); }},
        {"header only, cut", [&] { return good.substr(0, 20); }},
        {"text file", [] { return std::string("[General]\r\nVersion=5.12\r\n"); }},
        {"other magic", [&] { return std::string("QDIX") + good.substr(4); }},
        {"revision 2",
         [&] {
             // The revision follows the four magic bytes. The checksum covers only the body, so
             // cases that edit the header need no resealing.
             std::string b = good;
             b[4] = 2;
             return b;
         }},
        {"flags set",
         [&] {
             std::string b = good;
             b[6] = 1;
             return b;
         }},
        {"version 0",
         [&] {
             std::string b = good;
             PutU32(b, 8, 0);
             return b;
         }},
        {"one table too many",
         [&] {
             // The sample holds three tables, so a count of 4 sends the reader looking for one
             // past the end of the body.
             std::string b = good;
             PutU32(b, 12, 4);
             return b;
         }},
        {"one table too few",
         [&] {
             // With a count of 2, the bytes of the last table are left over.
             std::string b = good;
             PutU32(b, 12, 2);
             return b;
         }},
        {"huge table count",
         [&] {
             // A reader that set aside room for this many tables before reading them would run out
             // of memory.
             std::string b = good;
             PutU32(b, 12, 0xFFFFFFFFu);
             return b;
         }},
        {"truncated body", [&] { return good.substr(0, good.size() - 1); }},
        {"byte added", [&] { return good + '\0'; }},
        {"body size wrong",
         [&] {
             // A size this close to the 32-bit limit wraps when added to: plus 24 it gives 8,
             // which would pass a careless bounds check.
             std::string b = good;
             PutU32(b, 16, 0xFFFFFFF0u);
             return b;
         }},
        {"checksum wrong",
         [&] {
             // Flips one bit and keeps the length, so the size still agrees and the checksum does
             // not.
             std::string b = good;
             b[good.size() - 1] ^= 1;
             return b;
         }},
        {"resealed, bytes left over", [&] { return Reseal(good + "x"); }},
        {"resealed, cut in a field", [&] { return Reseal(good.substr(0, good.size() - 8)); }},
        {"resealed, unknown type",
         [&] {
             std::string b = good;
             // Steps over the table name's length (1), "Clients" (7), the field count (2), the
             // field name's length (1) and "Code" (4) to reach the type of the first field.
             b[DDicoFormat::kHeaderSize + 1 + 7 + 2 + 1 + 4] = 9;
             return Reseal(b);
         }},
        {"resealed, empty table name",
         [&] {
             std::string b = good;
             // The body starts with the length of the first table's name, so zero makes that name
             // empty.
             b[DDicoFormat::kHeaderSize] = 0;
             return Reseal(b);
         }},
        {"resealed, control byte in a name",
         [&] {
             std::string b = good;
             b[DDicoFormat::kHeaderSize + 1] = '\n';
             return Reseal(b);
         }},
        {"resealed, two fields of one name ignoring case",
         [&] {
             // The writer refuses such a pair itself, so the second name is patched in afterwards.
             // "aB" is as long as "Cd", which keeps every length right, and searching from the end
             // finds the name in the body rather than a chance match in the header.
             DDicoWriter w(3);
             w.AddTable("A");
             w.AddField("Ab", FieldType::Text, 4);
             w.AddField("Cd", FieldType::Text, 4);
             std::string b = w.Bytes();
             b.replace(b.rfind("Cd"), 2, "aB");
             return Reseal(b);
         }},
        {"resealed, duplicate table",
         [&] {
             DDicoWriter w(3);
             w.AddTable("A");
             std::string b = w.Bytes();
             // Appends a copy of the only table and raises the count to 2, so that the repeated
             // name is at fault and not left-over bytes.
             b += b.substr(DDicoFormat::kHeaderSize);
             PutU32(b, 12, 2);
             return Reseal(b);
         }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.bytes();
        dir.Write("x.dic", bytes);
        DDicoHandler handler;
        // Loading a good dictionary first gives the handler something to forget; on a fresh one
        // the empty results below would prove nothing.
        ASSERT_NE(handler.Parse(good, DDicoHandler::kLoadTables), nullptr);
        EXPECT_EQ(handler.Load(dir.Family("x.dic"), DDicoHandler::kLoadTables), nullptr);
        EXPECT_FALSE(handler.IsLoaded());
        EXPECT_EQ(handler.GetVersion(), 0u);
        EXPECT_TRUE(handler.Tables().empty());
        // Asking for the version alone does not relax the checks: damage in the tables is refused
        // in this mode too.
        EXPECT_EQ(handler.Parse(bytes, DDicoHandler::kLoadVersion), nullptr);
    }
}

TEST(DicoHandler, RefusesPlacesAndModesItDoesNotRead) {
    TempDir dir;
    SampleWriter().Save(dir.Family("ok.dic"));
    DDicoHandler handler;
    // The modes are 1 for the tables and 2 for the version, so 0 and 3 lie just outside on either
    // side.
    EXPECT_EQ(handler.Load(dir.Family("ok.dic"), 0), nullptr);
    EXPECT_EQ(handler.Load(dir.Family("ok.dic"), 3), nullptr);
    EXPECT_EQ(handler.Load(dir.Family("missing.dic"), 2), nullptr);
    EXPECT_EQ(handler.Load(dir.Family(), 2), nullptr) << "a directory";
    EXPECT_EQ(handler.Load(nullptr, 2), nullptr);
    EXPECT_EQ(handler.Load("", 2), nullptr);

    // Larger than any dictionary: refused without reading it (the file is sparse).
    const fs::path big = dir.Path() / "big.dic";
    dir.Write("big.dic", SampleWriter().Bytes());
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(big, DDicoFormat::kMaxFileSize + 1);
    EXPECT_EQ(handler.Load(dir.Family("big.dic"), 2), nullptr);
    // The handler still loads a good file after all these refusals.
    EXPECT_NE(handler.Load(dir.Family("ok.dic"), 2), nullptr);
}

TEST(DicoWriter, TakesOnlyWhatTheFormatHolds) {
    DDicoWriter writer(1);
    EXPECT_FALSE(writer.AddField("Orphan", FieldType::Text, 1)) << "no table yet";
    EXPECT_FALSE(writer.AddTable(""));
    EXPECT_FALSE(writer.AddTable(nullptr));
    // The longest name allowed has kMaxName characters: one more is refused, and exactly that many
    // is accepted on the next line.
    EXPECT_FALSE(writer.AddTable(std::string(DDicoFormat::kMaxName + 1, 'T').c_str()));
    EXPECT_TRUE(writer.AddTable(std::string(DDicoFormat::kMaxName, 'T').c_str()));
    EXPECT_FALSE(writer.AddTable(std::string(DDicoFormat::kMaxName, 't').c_str()))
        << "same name ignoring case";
    // A tab is a control byte, which the reader refuses in names as well.
    EXPECT_FALSE(writer.AddTable("Tab\tle"));
    // 0xFFFF is the largest width that fits in 16 bits; it is read back below to show that it is
    // not cut.
    EXPECT_TRUE(writer.AddField("F", FieldType::Binary, 0xFFFF));
    EXPECT_FALSE(writer.AddField("f", FieldType::Text, 1));
    // 0 and 8 are not field types, and the cast lets the test pass them anyway.
    EXPECT_FALSE(writer.AddField("G", static_cast<FieldType>(0), 1));
    EXPECT_FALSE(writer.AddField("G", static_cast<FieldType>(8), 1));
    DDicoHandler handler;
    // Reading the result back shows that the refused calls left nothing behind that would spoil
    // the file.
    EXPECT_NE(handler.Parse(writer.Bytes(), 1), nullptr);
    EXPECT_EQ(handler.Tables().at(0).fields.at(0).width, 0xFFFF);

    EXPECT_TRUE(DDicoWriter(0).Bytes().empty()) << "version 0 is no dictionary";
    TempDir dir;
    // The refusal comes before any file is created, as the next check shows.
    EXPECT_FALSE(DDicoWriter(0).Save(dir.Family("zero.dic")));
    EXPECT_FALSE(fs::exists(dir.Path() / "zero.dic"));
    EXPECT_FALSE(SampleWriter().Save(dir.Family("no/such/dir/x.dic")));
}

TEST(DicoHandler, VersionDescriptions) {
    // The last two digits follow the point and are padded with a zero: 502 is 5 and 02. Version 0
    // gives an empty text, and the largest 32-bit value, 4294967295, splits into 42949672 and 95.
    const struct {
        std::uint32_t version;
        const char* text;
    } cases[] = {{0, ""},
                 {1, "0.01"},
                 {100, "1.00"},
                 {502, "5.02"},
                 {512, "5.12"},
                 {1234, "12.34"},
                 {4294967295u, "42949672.95"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DDicoHandler::GetVersionDesc(c.version), Chaine(c.text)) << c.version;
    }
}

}  // namespace
