// testbed-probe LIBRARY: the helper process that maps a plug-in library before the host
// does, with the host library loaded as in the host's process. It opens the library, reads
// and checks its record, prints one answer line ("probe: ...") and exits 0; a library the
// system loader refuses gets "probe refused: REASON" and exit status 3. A library that
// crashes, aborts or hangs here takes only this process with it; the host sees the signal
// or the silence and refuses the library.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ElfModule.h"
#include "HelperProcess.h"
#include "LibraryProbe.h"

int main(int argc, char** argv) {
    // Before any library is mapped: this process never outlives the testbed.
    testbed::DieWithParent();
    if (argc != 2) {
        std::fprintf(stderr, "usage: testbed-probe LIBRARY\n");
        return 2;
    }
    testbed::ElfModule module;
    if (auto refused = module.Open(argv[1])) {
        // This process resolves dependencies as the host's does (it has the host library
        // loaded too), so what the system loader refuses here it would refuse there: the
        // library is refused now, with the loader's own words.
        std::printf("%s%s\n", std::string(testbed::kProbeRefused).c_str(), refused->why.c_str());
        return testbed::kProbeRefusedStatus;
    }
    testbed::CheckList checks;
    const auto* record = static_cast<const BakkesMod::Plugin::PluginRecord*>(module.Symbol("exports"));
    const testbed::MaybeRefused refused = testbed::CheckPluginRecord(record, module.Sections(), checks);
    std::printf("probe: %s\n", refused ? ("record refused at " + refused->what).c_str() : "record accepted");
    std::fflush(stdout);
    // Leave without unloading: a library's static destructors are the host's concern when it
    // unloads, and a quick exit keeps the probe cheap.
    std::_Exit(0);
}
