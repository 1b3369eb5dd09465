// Fuzzes one host console line, typed while the plug-in is loaded and a match is on,
// followed by a frame so that the plug-in draws with whatever the line changed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzedPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzedPlugin& fixture = fuzz::FuzzedPlugin::Get();
    fixture.Reset();
    fixture.PlaceMatch();

    const std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)fixture.host().ExecuteConsoleLine(line);
    (void)fixture.session().RunFrame(fixture.session().frameStep());
    return 0;
}
