// Output paths: refusing a run whose own outputs would overwrite its script or each other.
#include "OutputPaths.h"

#include <filesystem>
#include <regex>
#include <system_error>

namespace testbed {

namespace fs = std::filesystem;

namespace {

// Whether two paths name the same file, existing or not.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Whether `file` is one of the pictures a run writes into `folder`.
bool IsPictureOf(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path dir = fs::weakly_canonical(folder, ec);
    const fs::path f = fs::weakly_canonical(file, ec);
    const std::string name = f.filename().string();
    if (f.parent_path() == dir)
        return name == "animation.webp" || name == "contact-sheet.png" || name == "settings-page.png";
    static const std::regex kFrame("frame-[0-9]{5,}\\.png");
    return f.parent_path() == dir / "frames" && std::regex_match(name, kFrame);
}

}  // namespace

MaybeRefused CheckRunPaths(const RunPaths& paths) {
    const bool logFile = !paths.log.empty() && paths.log != "-";
    if (logFile && SameFile(paths.log, paths.script))
        return Refuse("--log", "'" + paths.log + "' is the script itself; the draw log would overwrite it",
                      RefusalKind::Usage);
    if (!paths.renderDir.empty()) {
        if (logFile && IsPictureOf(paths.log, paths.renderDir))
            return Refuse("--log", "'" + paths.log + "' is one of the pictures --render writes; choose another name",
                          RefusalKind::Usage);
        if (IsPictureOf(paths.script, paths.renderDir))
            return Refuse("--render", "the script '" + paths.script + "' is one of the pictures --render '" +
                                          paths.renderDir + "' writes; the run would overwrite it",
                          RefusalKind::Usage);
    }
    return std::nullopt;
}

}  // namespace testbed
