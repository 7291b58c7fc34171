// Reading the company record: QelFolder::ReadInfos against the minimal work of it, one open of
// the file, one read of the 1536-byte data page and one close, in pairs (PairedBench; limit 2).
//
//   bench_folder [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/PairedBench.h"
#include "folder/QelFolder.h"
#include "folder/sInfos.h"
#include "support/TempDir.h"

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

bool ReadThroughLibrary() {
    static const QelFolder folder(Descriptor());
    sInfos infos;
    const bool read = folder.ReadInfos(&infos) == 0;
    benchmark::DoNotOptimize(infos);
    return read;
}

bool ReadPage() {
    static const std::string native = [] {
        Chaine infosPath;
        QelFolder(Descriptor()).GetInfosPath(infosPath);
        return infosPath.ToUtf8();
    }();
    unsigned char page[1536];
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t read = ::pread(fd, page, sizeof page, 4 * 1536);  // the first data page
    ::close(fd);
    benchmark::DoNotOptimize(page);
    return read == static_cast<ssize_t>(sizeof page);
}

}  // namespace

int main(int argc, char** argv) {
    PairedBench bench;
    bench.Add({.what = "ReadInfos",
               .baselineName = "open, read of the record's page, close",
               .library = {ReadThroughLibrary},
               .baseline = {ReadPage},
               .limit = 2.0,
               .pairs = 21,
               .quick = true});
    return bench.Main(argc, argv, [] { return !Descriptor().IsEmpty(); });
}
