// The script file of a run: refused by name when it is no script, read whole otherwise.
#include "ScriptFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "OutputPaths.h"

namespace testbed {

Checked<std::string> ReadRunScript(const RunOptions& options) {
    const std::string& path = options.scriptPath;
    // A directory opens as a stream and reads as nothing, which would "run 0 lines":
    // refuse it by name.
    std::error_code typeError;
    if (std::filesystem::is_directory(path, typeError))
        return Refuse("", "cannot read script '" + path + "': it is a directory", RefusalKind::File);
    // Nothing runs when an output would overwrite the script or a picture of the run.
    if (MaybeRefused clash = CheckRunPaths({path, options.logPath, options.renderDir})) return *clash;

    std::ifstream file(path);
    if (!file)
        return Refuse("", "cannot read script '" + path + "': " + std::strerror(errno), RefusalKind::File);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int ReportBadScript(const std::string& scriptPath, const Refusal& refused) {
    for (const Refusal& line : refused.parts)
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), line.line, line.why.c_str());
    std::fprintf(stderr, "testbed: %s\n", refused.why.c_str());
    return refused.ExitStatus();
}

}  // namespace testbed
