// The write-back of a descriptor (open, change one key, close) through the INI layer, which reads
// the file again under its replace lock and writes it crash-safely, against the minimal
// crash-safe rewrite with plain system calls (read, temporary file written and flushed, renamed,
// directory flushed), in pairs (PairedBench):
// - one process alone: the lock and the second read may cost at most 10 %;
// - while a second process (this program again, with --writer) writes back the same descriptor
//   without pause: both sides run under that load, and the layer also waits for the other's
//   write-backs, which must stay bounded.
//
//   bench_rizar32_ini [--quick] [--pairs=N] [--benchmark_filter=...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/BenchDirectory.h"
#include "bench/support/PairedBench.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/NativePath.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

BenchDirectory& Root() {
    static BenchDirectory root("qelbench-ini-");
    return root;
}

// A descriptor of a folder with ten fiscal years, about 700 bytes.
std::string DescriptorText() {
    std::string text =
        "[General]\r\nApplication=Alpha\r\nQelKey=00000000DEADBEEF\r\nMajor=1\r\nMinor=0\r\nDemo=0\r\n"
        "Country=FR\r\nLastOpen=07/03/2011 - 18:05:09\r\nLastClose=07/03/2011 - 18:05:09\r\n"
        "LastBackup=00/00/0000\r\n[Exercices]\r\n";
    for (int n = 0; n < 10; ++n) {
        text += std::to_string(n) + "=Exercice " + std::to_string(2010 + n) + "\r\n";
    }
    return text + "[Infos]\r\nNAFrev1=1234\r\n";
}

// Write-backs per timed run: one lasts a disk flush, whose time varies too much to compare alone.
constexpr int kWritesPerRun = 10;

template <class Write>
bool Repeat(Write write) {
    for (int i = 0; i < kWritesPerRun; ++i) {
        if (!write()) {
            return false;
        }
    }
    return true;
}

// The layer's write-back: one key changed, as QelFolder's setters do.
bool LayerWrite(const std::string& path, int& counter) {
    QelIniFile ini;
    return ini.Open(NativePath::FromNative(path), false) &&
           ini.WritePrivateProfileStringA("General", "LastClose", std::to_string(++counter).c_str()) != 0 &&
           ini.Close();
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The same change with plain system calls and no lock.
bool PlainWrite(const std::string& path, int& counter) {
    std::string bytes(1 << 16, '\0');
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const ssize_t n = ::read(in, bytes.data(), bytes.size());
    ::close(in);
    if (n < 0) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(n));
    const auto at = bytes.find("LastClose=");
    const auto end = bytes.find("\r\n", at);
    if (at == std::string::npos || end == std::string::npos) {
        return false;
    }
    bytes.replace(at + 10, end - at - 10, std::to_string(++counter));
    const std::string temp = path + ".plain-tmp";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        return false;
    }
    const bool written = WriteAll(out, bytes) && ::fdatasync(out) == 0;
    ::close(out);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) {
        ::close(dir);
    }
    return flushed;
}

std::string MakeDescriptor(const char* name) {
    const fs::path dir = Root().Path() / name;
    fs::create_directories(dir);
    const std::string path = (dir / (std::string(name) + ".qel")).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return std::string();
    }
    const std::string text = DescriptorText();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok ? path : std::string();
}

// The second process: this program with --writer=<descriptor>, writing back until its input ends.
class Contender {
public:
    bool Start(const std::string& descriptor) {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string arg = "--writer=" + descriptor;
        char* argv[] = {const_cast<char*>(self.c_str()), arg.data(), nullptr};
        const bool started = posix_spawn(&m_pid, self.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        m_input = in[1];
        return started;
    }
    ~Contender() {
        if (m_input >= 0) {
            ::close(m_input);
        }
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

int RunWriter(const std::string& descriptor) {
    ::fcntl(0, F_SETFL, O_NONBLOCK);
    int counter = 0;
    char byte;
    while (::read(0, &byte, 1) < 0 && errno == EAGAIN) {
        QelIniFile ini;
        if (!ini.Open(NativePath::FromNative(descriptor), false) ||
            ini.WritePrivateProfileStringA("General", "LastOpen", std::to_string(++counter).c_str()) == 0 ||
            !ini.Close()) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--writer=", 9) == 0) {
        return RunWriter(argv[1] + 9);
    }
    PairedBench bench;
    const std::string plain = "plain read, temporary write and flush, rename, directory flush";
    auto alone = std::make_shared<std::string>();
    auto counter = std::make_shared<int>(0);
    bench.Add(
        {.what = "descriptor write-back, one process",
         .baselineName = plain,
         .library = {[alone, counter] { return Repeat([&] { return LayerWrite(*alone, *counter); }); }},
         .baseline = {[alone, counter] { return Repeat([&] { return PlainWrite(*alone, *counter); }); }},
         .limit = 1.10,
         .pairs = 21,
         .quick = true,
         .setup = [alone] { return !(*alone = MakeDescriptor("Alone")).empty(); }});

    auto shared = std::make_shared<std::string>();
    auto contender = std::make_shared<Contender>();
    bench.Add(
        {.what = "descriptor write-back, another process writing it",
         .baselineName = plain + ", same load",
         .library = {[shared, counter] { return Repeat([&] { return LayerWrite(*shared, *counter); }); }},
         .baseline = {[shared, counter] { return Repeat([&] { return PlainWrite(*shared, *counter); }); }},
         .limit = 2.5,
         .pairs = 21,
         .setup = [shared, contender] {
             *shared = MakeDescriptor("Shared");
             return !shared->empty() && contender->Start(*shared);
         }});
    return bench.Main(argc, argv);
}
