// Operations killed at random points: a helper program runs one operation on a folder of several
// fiscal years and gets SIGKILL at a random moment of its run. After each kill the leftover sweep
// runs, as the next operation on the folder would run it; then the source is complete and
// byte-identical, the destination is either as before or complete, no temporary of the library
// remains anywhere, and the descriptors, the company record and the registry read back.
//
// Rounds per operation: QEL_CRASH_ROUNDS (default 6); QEL_CRASH_SEED repeats a run. Adding an
// operation is adding an entry to Operations(): its preparation, the helper's arguments and the
// check of what a kill may leave.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "folder/QelFolder.h"
#include "platform/QelCopyFolderRecovery.h"
#include "outside/qeltools/QelRegKey.h"
#include "outside/qeltools/QelRegValue.h"
#include "platform/QelLeftovers.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;  // relative path -> contents ("<dir>")

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

Tree TreeOf(const fs::path& root) {
    Tree tree;
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        return tree;
    }
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        tree[it->path().lexically_relative(root).generic_string()] =
            it->is_directory() ? std::string("<dir>") : ReadFile(it->path());
    }
    return tree;
}

// The temporaries of the library anywhere below root.
std::vector<std::string> Temporaries(const fs::path& root) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (QelLeftovers::IsTemporaryName(it->path().filename().string())) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

// Bytes that deflate cannot shrink, so that writing an archive takes a while.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// The entries of an archive (name -> contents) when it opens and checks whole, else nothing.
std::optional<Tree> ArchiveEntries(const fs::path& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        return std::nullopt;
    }
    Tree entries;
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        ok = zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0;
        zip_file_t* file = ok ? zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0) : nullptr;
        std::string bytes(ok ? stat.size : 0, '\0');
        ok = file != nullptr &&
             zip_fread(file, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(bytes.size());
        if (file != nullptr) {
            zip_fclose(file);
        }
        entries[stat.name] = bytes;
    }
    zip_discard(archive);
    if (!ok) {
        return std::nullopt;
    }
    return entries;
}

// What each round starts from: a folder of three fiscal years with data, and its backup of
// fiscal year 1 (MakeTemplate).
struct Template {
    TempDir dir;
    fs::path folder;  // <dir>/Dupont
    fs::path archive;
    Tree tree;
};

void MakeTemplate(Template* t) {
    {
        TestFolders::FolderSpec spec;
        spec.directory = t->dir.Family("Dupont");
        spec.raisonSociale = "Garage Dupont SARL";
        spec.exercices = {0, 1, 2};
        EXPECT_FALSE(TestFolders::Build(spec).IsEmpty());
        t->folder = t->dir.Path() / "Dupont";
        for (int year = 0; year < 3; ++year) {
            const fs::path dir = t->folder / ("Alpha." + std::to_string(year));
            for (int i = 0; i < 40; ++i) {
                std::ofstream(dir / ("Piece" + std::to_string(i) + ".dat"), std::ios::binary)
                    << Noise(4096, static_cast<unsigned>(year * 100 + i));
            }
            fs::create_directories(dir / "Modeles");
            std::ofstream(dir / "Modeles" / "Grand livre.dat", std::ios::binary)
                << Noise(3u << 20, static_cast<unsigned>(year));
        }
        t->archive = t->dir.Path() / "Dupont.zip";
        QelFolder folder(TestFolders::Slashes(t->dir.Family("Dupont/Dupont.qel")).c_str());
        EXPECT_EQ(folder.BackupExercice(Chaine(t->archive.string().c_str()), Chaine(), 1, false), 0);
        t->tree = TreeOf(t->folder);
    }
}

Tree Below(const Tree& tree, const std::string& prefix) {
    Tree part;
    for (const auto& [path, contents] : tree) {
        if (path.rfind(prefix, 0) == 0) {
            part[path.substr(prefix.size())] = contents;
        }
    }
    return part;
}

Tree Without(Tree tree, const std::string& prefix) {
    for (auto it = tree.begin(); it != tree.end();) {
        it = it->first.rfind(prefix, 0) == 0 ? tree.erase(it) : std::next(it);
    }
    return tree;
}

// The freedesktop trash of the test's private data directory.
fs::path TrashFiles() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data != nullptr ? data : "") / "Trash" / "files";
}

// The folder reads back through the library: its descriptor and its company record.
void ExpectReadable(const fs::path& descriptor) {
    QelFolder folder(Chaine(descriptor.string().c_str()));
    Chaine application;
    EXPECT_EQ(folder.GetSoftware(application), 1) << descriptor;
    EXPECT_EQ(application, Chaine("Alpha")) << descriptor;
    Chaine name;
    EXPECT_EQ(folder.GetRaisonSociale(name), 1) << descriptor;
    EXPECT_EQ(name, Chaine("Garage Dupont SARL")) << descriptor;
}

// One round's directory: a copy of the template's folder, and what the operation needs.
struct Round {
    int number = 0;
    TempDir dir;
    fs::path Folder() const { return dir.Path() / "Dupont"; }
    fs::path Descriptor() const { return Folder() / "Dupont.qel"; }
};

struct Operation {
    const char* name;
    const char* command;  // the helper's
    // Prepares the round and gives the helper's arguments after the operation's name.
    std::function<std::vector<std::string>(Round&)> prepare;
    // Checks what the kill left, once swept; `finished` when the helper ran to its end.
    std::function<void(const Round&, bool finished)> check;
    // The directories to sweep after the kill, with their parents.
    std::function<std::vector<fs::path>(const Round&)> swept;
};

std::vector<Operation> Operations(const Template& t) {
    const auto CopyTemplateInto = [&t](const Round& round) {
        fs::copy(t.folder, round.Folder(), fs::copy_options::recursive);
    };
    std::vector<Operation> operations;

    // Two of three fiscal years to the trash: each is in the folder or whole in the trash.
    operations.push_back({"delete-exercices", "delete-exercices",
                          [CopyTemplateInto](Round& round) {
                              CopyTemplateInto(round);
                              return std::vector<std::string>{round.Descriptor().string(), "1,2"};
                          },
                          [&t](const Round& round, bool finished) {
                              const Tree now = TreeOf(round.Folder());
                              Tree expected = t.tree;
                              for (const std::string year : {"Alpha.1", "Alpha.2"}) {
                                  if (now.count(year) == 0) {
                                      EXPECT_EQ(TreeOf(TrashFiles() / year), Below(t.tree, year + "/"))
                                          << year;
                                      expected = Without(expected, year);
                                  } else {
                                      EXPECT_FALSE(finished) << year;
                                  }
                              }
                              EXPECT_EQ(now, expected);
                              ExpectReadable(round.Descriptor());
                          },
                          [](const Round& round) { return std::vector<fs::path>{round.Folder()}; }});

    // The whole folder to the trash: in its place or whole in the trash.
    operations.push_back({"delete-folder", "delete-folder",
                          [CopyTemplateInto](Round& round) {
                              CopyTemplateInto(round);
                              return std::vector<std::string>{round.Descriptor().string()};
                          },
                          [&t](const Round& round, bool finished) {
                              if (fs::exists(round.Folder())) {
                                  EXPECT_FALSE(finished);
                                  EXPECT_EQ(TreeOf(round.Folder()), t.tree);
                                  ExpectReadable(round.Descriptor());
                              } else {
                                  EXPECT_EQ(TreeOf(TrashFiles() / "Dupont"), t.tree);
                              }
                          },
                          [](const Round& round) { return std::vector<fs::path>{round.Folder()}; }});

    // A backup over an earlier archive of the same name: the earlier one or a complete new one.
    operations.push_back(
        {"backup", "backup",
         [&t, CopyTemplateInto](Round& round) {
             CopyTemplateInto(round);
             fs::create_directory(round.dir.Path() / "Archives");
             fs::copy_file(t.archive, round.dir.Path() / "Archives" / "Dupont.zip");
             return std::vector<std::string>{round.Descriptor().string(),
                                             (round.dir.Path() / "Archives" / "Dupont.zip").string(), "1"};
         },
         [&t](const Round& round, bool) {
             EXPECT_EQ(TreeOf(round.Folder()), t.tree);
             const fs::path archive = round.dir.Path() / "Archives" / "Dupont.zip";
             const std::optional<Tree> entries = ArchiveEntries(archive);
             const std::optional<Tree> earlier = ArchiveEntries(t.archive);
             ASSERT_TRUE(entries && earlier);
             EXPECT_EQ(Without(*entries, "QelBackup.ini"), Without(*earlier, "QelBackup.ini"));
             EXPECT_EQ(TreeOf(round.dir.Path() / "Archives").size(), 1u);
             ExpectReadable(round.Descriptor());
         },
         [](const Round& round) {
             return std::vector<fs::path>{round.Folder(), round.dir.Path() / "Archives"};
         }});

    // Writes of the system-wide settings: the file stays whole, one of its versions, alone.
    operations.push_back(
        {"settings", "settings",
         [](Round& round) {
             fs::create_directory(round.dir.Path() / "etc");
             std::ofstream(round.dir.Path() / "etc" / "settings.conf") << "Hosted = 1\n";
             return std::vector<std::string>{(round.dir.Path() / "etc" / "settings.conf").string(), "40"};
         },
         [](const Round& round, bool finished) {
             const Tree tree = TreeOf(round.dir.Path() / "etc");
             ASSERT_EQ(tree.size(), 1u) << "only the settings file is left";
             const std::string& text = tree.begin()->second;
             const auto version = [](int i) {
                 return "Hosted = 1\nRound = " + std::to_string(i) + " " + std::string(16384, 'x') + "\n";
             };
             bool known = text == "Hosted = 1\n";
             for (int i = 0; i < 40 && !known; ++i) {
                 known = text == version(i);
             }
             EXPECT_TRUE(known) << "a settings file of " << text.size() << " bytes";
             if (finished) {
                 EXPECT_EQ(text, version(39));
             }
         },
         [](const Round& round) { return std::vector<fs::path>{round.dir.Path() / "etc"}; }});

    // A restore over a folder whose fiscal year 1 and descriptor changed since the backup: the
    // folder as it was, or with the backup's items.
    operations.push_back({"restore-over", "restore",
                          [&t, CopyTemplateInto](Round& round) {
                              CopyTemplateInto(round);
                              std::ofstream(round.Folder() / "Alpha.1" / "Piece0.dat", std::ios::binary)
                                  << "changed since";
                              fs::remove_all(round.Folder() / "Alpha.1" / "Modeles");
                              std::ofstream(round.Folder() / "Alpha.1" / "Nouveau.dat") << "new since";
                              std::ofstream(round.Folder() / "Dupont.qel", std::ios::app)
                                  << "[Extra]\r\nKey=1\r\n";
                              return std::vector<std::string>{t.archive.string(), round.Folder().string()};
                          },
                          [&t](const Round& round, bool finished) {
                              const Tree now = TreeOf(round.Folder());
                              const bool restored = now.count("Alpha.1/Modeles") != 0;
                              EXPECT_TRUE(restored || !finished);
                              if (restored) {
                                  EXPECT_EQ(Below(now, "Alpha.1/"), Below(t.tree, "Alpha.1/"));
                                  EXPECT_EQ(now.at("Dupont.qel"), t.tree.at("Dupont.qel"));
                              } else {
                                  EXPECT_EQ(now.at("Alpha.1/Piece0.dat"), "changed since");
                                  EXPECT_EQ(now.count("Alpha.1/Nouveau.dat"), 1u);
                                  EXPECT_NE(now.at("Dupont.qel").find("[Extra]"), std::string::npos);
                              }
                              EXPECT_EQ(Without(Without(now, "Alpha.1"), "Dupont.qel"),
                                        Without(Without(t.tree, "Alpha.1"), "Dupont.qel"))
                                  << "the other fiscal years and the record are untouched";
                              ExpectReadable(round.Descriptor());
                          },
                          [](const Round& round) { return std::vector<fs::path>{round.Folder()}; }});

    // A restore into a new directory: nothing, or the whole folder.
    operations.push_back(
        {"restore-new", "restore",
         [&t](Round& round) {
             return std::vector<std::string>{t.archive.string(), (round.dir.Path() / "Garage").string()};
         },
         [&t](const Round& round, bool finished) {
             const fs::path garage = round.dir.Path() / "Garage";
             if (!fs::exists(garage)) {
                 EXPECT_FALSE(finished);
                 EXPECT_TRUE(fs::is_empty(round.dir.Path()));
                 return;
             }
             const Tree now = TreeOf(garage);
             EXPECT_EQ(Below(now, "Alpha.1/"), Below(t.tree, "Alpha.1/"));
             EXPECT_EQ(now.at("Infos.btr"), t.tree.at("Infos.btr"));
             ExpectReadable(garage / "Garage.qel");
         },
         [](const Round& round) { return std::vector<fs::path>{round.dir.Path() / "Garage"}; }});
    // A copy and a move to a new folder, and a move to another file system (a tmpfs, where
    // the files are copied and then deleted): the source whole; the destination nothing of the
    // run's (empty directories at most) or the whole folder.
    struct stat here {};
    struct stat shm {};
    const bool across = ::stat(t.dir.Path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
                        S_ISDIR(shm.st_mode) && here.st_dev != shm.st_dev;
    if (!across) {
        std::printf("the move to another file system is skipped: /dev/shm is missing or on the same one\n");
    }
    const auto DestOf = [](const Round& round, bool other) {
        return other ? fs::path("/dev/shm") /
                           ("qelcrash-" + std::to_string(::getpid()) + "-" + std::to_string(round.number)) /
                           "Copie"
                     : round.dir.Path() / "Copie";
    };
    const std::tuple<const char*, bool, bool> runs[] = {
        {"copy", false, false}, {"move", true, false}, {"move-across", true, true}};
    for (const auto& [name, move, other] : runs) {
        if (other && !across) {
            continue;
        }
        operations.push_back({name, move ? "move" : "copy",
                              [CopyTemplateInto, DestOf, other = other](Round& round) {
                                  CopyTemplateInto(round);
                                  fs::create_directories(DestOf(round, other).parent_path());
                                  return std::vector<std::string>{
                                      round.Descriptor().string(),
                                      (DestOf(round, other) / "Copie.qel").string()};
                              },
                              [&t, DestOf, move = move, other = other](const Round& round, bool finished) {
                                  // The tmpfs directory of the round goes once it is checked.
                                  struct Tidy {
                                      fs::path dir;
                                      ~Tidy() {
                                          std::error_code ec;
                                          if (!dir.empty()) {
                                              fs::remove_all(dir, ec);
                                          }
                                      }
                                  } tidy{other ? DestOf(round, other).parent_path() : fs::path()};
                                  const Tree source = TreeOf(round.Folder());
                                  const Tree dest = TreeOf(DestOf(round, other));
                                  const bool complete = dest.count("Copie.qel") != 0 &&
                                                        source.count("Dupont.qel") == (move ? 0u : 1u);
                                  EXPECT_TRUE(complete || !finished);
                                  if (!complete) {
                                      EXPECT_EQ(source, t.tree);
                                      for (const auto& [path, contents] : dest) {
                                          EXPECT_EQ(contents, "<dir>") << path;
                                      }
                                      ExpectReadable(round.Descriptor());
                                      return;
                                  }
                                  EXPECT_EQ(Without(dest, "Copie.qel"), Without(t.tree, "Dupont.qel"));
                                  if (!move) {
                                      EXPECT_EQ(source, t.tree);
                                  }
                                  ExpectReadable(DestOf(round, other) / "Copie.qel");
                              },
                              [DestOf, other = other](const Round& round) {
                                  return std::vector<fs::path>{round.Folder(), DestOf(round, other)};
                              }});
    }
    return operations;
}

// Runs the helper; kills it after `delay` unless it ended before. True when it ran to its end
// (exit status 0); the time it took in `took`.
bool RunHelper(int round, const std::string& command, const std::vector<std::string>& args,
               std::optional<std::chrono::microseconds> delay, std::chrono::microseconds& took) {
    std::vector<std::string> all = {QEL_CRASH_HELPER, std::to_string(round), command};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        ::close(ready[0]);
        ::close(ready[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    // The time counts from the start of the operation itself, once the program is loaded.
    char go = 0;
    const bool started = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    if (delay && started) {
        const auto until = start + *delay;
        while (std::chrono::steady_clock::now() < until && ::waitpid(pid, &status, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::kill(pid, SIGKILL);  // nothing when it ended already (it is not reaped yet)
    }
    ::waitpid(pid, &status, 0);
    took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const bool succeeded = started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!delay && !succeeded) {
        ADD_FAILURE() << command << " ended with status " << status;
    }
    return succeeded;
}

int Rounds() {
    const char* text = std::getenv("QEL_CRASH_ROUNDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 6;
}

}  // namespace

TEST(Crash, OperationsKilledAtRandomPointsLeaveNothingHalfDone) {
    const char* seedText = std::getenv("QEL_CRASH_SEED");
    const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                              : std::random_device{}();
    SCOPED_TRACE("QEL_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    int round = 0;
    Template t;
    MakeTemplate(&t);
    for (const Operation& operation : Operations(t)) {
        SCOPED_TRACE(operation.name);
        // One run to its end shows the operation works, and how long it takes.
        std::chrono::microseconds took{};
        {
            Round whole;
            whole.number = ++round;
            fs::remove_all(TrashFiles().parent_path());
            const auto args = operation.prepare(whole);
            ASSERT_TRUE(RunHelper(whole.number, operation.command, args, std::nullopt, took));
            operation.check(whole, true);
        }
        std::uniform_int_distribution<long long> at(0, took.count() * 12 / 10);
        for (int n = 0; n < Rounds(); ++n) {
            Round killed;
            killed.number = ++round;
            fs::remove_all(TrashFiles().parent_path());
            const auto args = operation.prepare(killed);
            const std::chrono::microseconds delay(at(random));
            SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
            std::chrono::microseconds ignored{};
            const bool finished = RunHelper(killed.number, operation.command, args, delay, ignored);
            for (const fs::path& dir : operation.swept(killed)) {
                // A copy or move rolled back from its journal first, as the engines do.
                const auto recovered = QelCopyFolderRecovery::Recover(dir.string());
                EXPECT_NE(recovered.outcome, QelCopyFolderRecovery::Outcome::Damaged) << recovered.journal;
                EXPECT_NE(recovered.outcome, QelCopyFolderRecovery::Outcome::Failed) << recovered.detail;
                QelLeftovers::Sweep(dir.string(), true);
                QelLeftovers::Sweep(dir.parent_path().string(), false);
            }
            EXPECT_EQ(Temporaries(killed.dir.Path()), std::vector<std::string>{});
            operation.check(killed, finished);
            // The registry the helper wrote before its operation reads back.
            EXPECT_EQ(QelRegKey("Crash", HKEY_QEL_ROOT)["Round"].Get(-1), killed.number);
        }
    }
}

// The instants a random kill seldom meets: a restore killed before each rename of its commit,
// and the roll-back of that by a recovery killed in turn before each of its own renames. The
// folder comes back as it was, whatever the two kills.
TEST(Crash, ARestoreKilledAtEachRenameIsRolledBackEvenWhenItsRollBackIsKilled) {
    Template t;
    MakeTemplate(&t);
    const std::vector<Operation> operations = Operations(t);
    const Operation& restore = *std::find_if(operations.begin(), operations.end(), [](const Operation& o) {
        return o.name == std::string("restore-over");
    });
    std::chrono::microseconds took{};
    int round = 0;
    for (int commitAt = 0; commitAt <= 6; ++commitAt) {
        for (int rollBackAt = -1; rollBackAt <= 2; ++rollBackAt) {
            SCOPED_TRACE("killed at rename " + std::to_string(commitAt) + ", its roll-back at " +
                         std::to_string(rollBackAt));
            Round killed;
            killed.number = ++round;
            auto args = restore.prepare(killed);
            const Tree before = TreeOf(killed.Folder());
            args.push_back("--die-at-rename=" + std::to_string(commitAt));
            EXPECT_FALSE(RunHelper(killed.number, restore.command, args, std::chrono::hours(1), took));
            if (rollBackAt >= 0) {
                RunHelper(killed.number, "recover",
                          {killed.Folder().string(), "--die-at-rename=" + std::to_string(rollBackAt)},
                          std::chrono::hours(1), took);
            }
            EXPECT_TRUE(QelLeftovers::Sweep(killed.Folder().string(), true).failed.empty());
            EXPECT_EQ(Temporaries(killed.dir.Path()), std::vector<std::string>{});
            EXPECT_EQ(TreeOf(killed.Folder()), before);
            ExpectReadable(killed.Descriptor());
        }
    }
}
