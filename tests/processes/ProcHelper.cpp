// The second program of the multi-process tests: each command does one thing to a folder, the
// registry or a file, as another application would, and reports on its standard output.
//
//   hold <path> shared|exclusive    opens the file through the share-mode layer, prints "ready",
//                                   holds it until its input ends
//   hold-record <Infos.btr>         the same with the record engine's open
//   years <descriptor> <first> <count>   names fiscal years first.. ("Year <n>"), one call each
//   rename <descriptor> <count>          renames the company ("Name <i>"), one call each
//   password <descriptor> <plain> <count>  sets the password, one call each
//   keys <descriptor> <section> <prefix> <count>  writes <prefix><i>=<i>, one open and close each
//   registry-hold                   holds the registry's write lock (a write batch) until its
//                                   input ends, after printing "ready"
//   registry-lists <count>          replaces the list Lists\L of 50 sub-keys, each with the
//                                   value Generation=<i>, in one batch each
// Each of the last four prints the number of calls that reported success; with --together before
// the command it first waits for a line on its input.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "outside/btrieve/Btrieve.h"
#include "outside/rizar32/CCryptPassword.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"
#include "platform/QelRegistryDatabase.h"

namespace {

const QelRegistryDatabase::KeyPath kHeld{QelRegistryDatabase::kFamilyRoot, {Chaine("Held")}};
const QelRegistryDatabase::KeyPath kList{QelRegistryDatabase::kFamilyRoot, {Chaine("Lists"), Chaine("L")}};

QelRegistryDatabase::Value TextValue(const Chaine& text) {
    QelRegistryDatabase::Value value;
    value.type = QelRegistryDatabase::Type::Text;
    value.bytes = text.Str();
    return value;
}

void WaitForEndOfInput() {
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

void Ready() {
    std::puts("ready");
    std::fflush(stdout);
}

int Hold(const std::string& path, const std::string& mode) {
    QelFile file;
    const unsigned share =
        mode == "exclusive" ? QelFile::ShareNone : QelFile::ShareRead | QelFile::ShareWrite;
    if (!file.Open(NativePath::FromNative(path), QelFile::GenericRead, share,
                   QelFile::Disposition::OpenExisting)) {
        return 2;
    }
    Ready();
    WaitForEndOfInput();
    return 0;
}

int HoldRecord(const std::string& path) {
    unsigned char posBlock[128] = {};
    char owner[9] = {};
    std::uint16_t length = 0;
    std::vector<char> key(260, '\0');
    path.copy(key.data(), key.size() - 1);
    if (BTRV(B_OPEN, posBlock, owner, &length, key.data(), 0) != B_NO_ERROR) {
        return 2;
    }
    Ready();
    WaitForEndOfInput();
    char zero[255] = {};
    BTRV(B_CLOSE, posBlock, nullptr, nullptr, zero, 0);
    return 0;
}

// With --together first, the repeated commands start when a line comes on their input, so that
// several helpers start together.
bool g_together = false;

template <class Call>
int Repeat(int count, Call call) {
    char line[16];
    if (g_together && std::fgets(line, sizeof line, stdin) == nullptr) {
        return 3;
    }
    int done = 0;
    for (int i = 0; i < count; ++i) {
        done += call(i) ? 1 : 0;
    }
    std::printf("%d\n", done);
    return 0;
}

int HoldRegistry() {
    QelRegistryDatabase::Batch batch(true);
    if (!batch.Ok() || !QelRegistryDatabase::Write(kHeld, Chaine("Held"), TextValue("1"))) {
        return 2;
    }
    Ready();
    WaitForEndOfInput();
    return batch.Commit() ? 0 : 2;
}

bool ReplaceList(int generation) {
    QelRegistryDatabase::Batch batch(true);
    QelRegistryDatabase::DeleteKey(kList);
    for (int i = 0; i < 50; ++i) {
        QelRegistryDatabase::Write(QelRegistryDatabase::Join(kList, Chaine::Format("%05d", i)),
                                   Chaine("Generation"), TextValue(Chaine::FromInt(generation)));
    }
    return batch.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    g_together = argc > 1 && std::string(argv[1]) == "--together";
    const std::vector<std::string> args(argv + 1 + (g_together ? 1 : 0), argv + argc);
    const auto number = [&](std::size_t i) { return std::atoi(args.at(i).c_str()); };
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "hold" && args.size() == 3) {
        return Hold(args[1], args[2]);
    }
    if (command == "hold-record" && args.size() == 2) {
        return HoldRecord(args[1]);
    }
    if (command == "registry-hold") {
        return HoldRegistry();
    }
    if (command == "registry-lists" && args.size() == 2) {
        return Repeat(number(1), [](int i) { return ReplaceList(i); });
    }
    if (args.size() < 3) {
        return 64;
    }
    QelFolder folder(NativePath::FromNative(args[1]));
    if (command == "years" && args.size() == 4) {
        const int first = number(2);
        return Repeat(number(3), [&](int i) {
            return folder.SetExerciceName(Chaine::Format("Year %d", first + i), first + i) != 0;
        });
    }
    if (command == "rename") {
        return Repeat(number(2),
                      [&](int i) { return folder.SetRaisonSociale(Chaine::Format("Name %d", i)) != 0; });
    }
    if (command == "password" && args.size() == 4) {
        return Repeat(number(3),
                      [&](int) { return folder.SetPassword(CCryptPassword(args[2].c_str(), "")) != 0; });
    }
    if (command == "keys" && args.size() == 5) {
        return Repeat(number(4), [&](int i) {
            QelIniFile ini;
            const Chaine key = Chaine::Format("%s%d", args[3].c_str(), i);
            return ini.Open(NativePath::FromNative(args[1]), false) &&
                   ini.WritePrivateProfileStringA(args[2].c_str(), key, Chaine::FromInt(i)) != 0 &&
                   ini.Close();
        });
    }
    return 64;
}
