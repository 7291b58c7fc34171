#include "apps/cli/CliUsage.h"

#include "apps/cli/CliStrings.h"

namespace CliUsage {

Chaine All() {
    return Chaine::Load(CliStrings::kUsage);
}

Chaine Of(const char* command) {
    // The resource is the syntax line, a blank line, then one line per command indented by two
    // spaces and starting with the command's name.
    const Chaine all = All();
    const int firstEnd = all.Find('\n');
    const Chaine head = "  " + Chaine(command);
    for (int start = firstEnd + 1; start > 0 && start < all.GetLength();) {
        int end = all.Find('\n', start);
        if (end < 0) {
            end = all.GetLength();
        }
        const Chaine line = all.Mid(start, end - start);
        if (line == head || line.StartsWith((head + " ").View())) {
            return all.Left(firstEnd) + "\n" + line;
        }
        start = end + 1;
    }
    return Chaine();
}

}  // namespace CliUsage
