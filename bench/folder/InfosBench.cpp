// Reading the company record: QelFolder::ReadInfos (descriptor lock, record engine open, control
// record, allocation table and data page, close) against the floor of that work, one open of
// the file, one read of the 1536-byte data page and one close. After the table the program
// prints the library's time as a multiple of that floor.
//
//   bench_folder [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/support/RatioReporter.h"
#include "folder/QelFolder.h"
#include "folder/sInfos.h"
#include "tests/support/TempDir.h"

namespace {

// One folder for the whole run, with its descriptor and a record of a company outside France
// (so that reading never rewrites it).
const Chaine& Descriptor() {
    static TempDir temp;
    static const Chaine descriptor = [] {
        temp.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\nCountry=BE\r\n");
        const Chaine path = temp.Family("Acme/Acme.qel");
        sInfos infos{};
        std::strcpy(infos.raisonSociale, "Acme SA");
        std::strcpy(infos.pays, "BE");
        std::strcpy(infos.codeActivite, "12345");
        QelFolder folder(path);
        return folder.CreateInfos(&infos) == 0 ? path : Chaine();
    }();
    return descriptor;
}

void ReadInfos_QelFolder(benchmark::State& state) {
    const QelFolder folder(Descriptor());
    sInfos infos;
    for (auto _ : state) {
        if (folder.ReadInfos(&infos) != 0) {
            state.SkipWithError("ReadInfos failed");
            break;
        }
        benchmark::DoNotOptimize(infos);
    }
}
BENCHMARK(ReadInfos_QelFolder);

void ReadInfos_PlainPageRead(benchmark::State& state) {
    Chaine infosPath;
    QelFolder(Descriptor()).GetInfosPath(infosPath);
    const std::string native = infosPath.ToUtf8();
    unsigned char page[1536];
    for (auto _ : state) {
        const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t read = ::pread(fd, page, sizeof page, 4 * 1536);  // the first data page
        ::close(fd);
        if (read != static_cast<ssize_t>(sizeof page)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(ReadInfos_PlainPageRead);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(
            argc, argv, [] { return !Descriptor().IsEmpty(); }, "the folder could not be built")) {
        return 1;
    }
    std::printf("\nReadInfos time / one open, page read and close: %.1f\n",
                reporter.Ratio("ReadInfos_QelFolder", "ReadInfos_PlainPageRead"));
    return 0;
}
