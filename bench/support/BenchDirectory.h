#pragma once
// BenchDirectory: the temporary directory of a benchmark program that writes files, removed with
// everything in it at the end, and what keeps the runs written into it fair to each other.
//
//     BenchDirectory& Root() {
//         static BenchDirectory root("qelbench-");
//         return root;
//     }
//     void BM_Copy(benchmark::State& state) {
//         for (auto _ : state) {
//             BenchDirectory::Settle(state);
//             Copy(source, Root().Next("copy-"));
//         }
//     }

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class BenchDirectory {
public:
    // Makes a new directory "<temporary directory>/<prefix>XXXXXX"; aborts when it cannot, as
    // the program has nothing to measure then.
    explicit BenchDirectory(const char* prefix) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        m_path = tmpl;
    }
    ~BenchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    const std::filesystem::path& Path() const noexcept { return m_path; }

    // A path in the directory that no earlier call gave ("<prefix>1", "<prefix>2", ...). Every
    // run writes to a new one and nothing is deleted before the end: file systems make
    // creations slower after many deletions, which would favour whichever benchmark runs first.
    std::filesystem::path Next(const char* prefix) { return m_path / (prefix + std::to_string(++m_count)); }

    // Writes `count` files of `size` bytes that do not compress to nothing, "data0.btr" ...,
    // into the existing directory `dir`.
    static void WriteDataFiles(const std::filesystem::path& dir, int count, std::size_t size) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>(i * 31 + i / 4096);
        }
        for (int f = 0; f < count; ++f) {
            std::ofstream(dir / ("data" + std::to_string(f) + ".btr"), std::ios::binary) << data;
        }
    }

    // Writes back what is waiting, outside the timing, so that each run starts with nothing
    // waiting to be written and none pays for another's write-back.
    static void Settle(benchmark::State& state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
    }

private:
    std::filesystem::path m_path;
    int m_count = 0;
};
