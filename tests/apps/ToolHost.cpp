// The tool as the tests run it when they need the system-wide configuration somewhere of their
// own, or another user:
//
//     qelfolder-testhost CONFIG OWNER RUNAS ARGUMENTS...
//
// CONFIG and OWNER go to QelSystemSettings::SetLocation; RUNAS is a user id to switch to before
// the tool runs ("-": stay).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/cli/CliMain.h"
#include "platform/QelSystemSettings.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CONFIG OWNER RUNAS ARGUMENTS...\n", argv[0]);
        return 125;
    }
    QelSystemSettings::SetLocation(argv[1], static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10)));
    if (std::string(argv[3]) != "-") {
        const auto user = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
        if (::setgid(user) != 0 || ::setuid(user) != 0) {
            std::perror("setuid");
            return 125;
        }
    }
    argv[3] = argv[0];
    return CliMain::Run(argc - 3, argv + 3);
}
