// testbed-probe LIBRARY: the helper process that maps a plug-in library before the host
// does. It opens the library, reads and checks its record, prints one answer line
// ("probe: ...") and exits 0. A library that crashes, aborts or hangs here takes only this
// process with it; the host sees the signal or the silence and refuses the library.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ElfModule.h"
#include "ElfSymbolCheck.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: testbed-probe LIBRARY\n");
        return 2;
    }
    // The host library first, as the testbed has it loaded: a plug-in that names it as needed
    // finds it already mapped, wherever the plug-in was built (it carries no path to it), and
    // one that does not still resolves its host calls, as in the testbed. It lies beside this
    // program (its RPATH), in the build tree as in an installed kit.
    dlopen(testbed::kHostLibraryName, RTLD_NOW | RTLD_GLOBAL);
    testbed::ElfModule module;
    if (auto refused = module.Open(argv[1])) {
        // A clean refusal from the system loader is the host's own "open" check to make.
        std::printf("probe: the system loader refused it\n");
        return 0;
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
