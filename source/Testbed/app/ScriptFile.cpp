// The script file of a run: refused by name when it is no script, read whole otherwise.
#include "ScriptFile.h"

#include "OutputPaths.h"

namespace testbed {

Checked<InputText> ReadRunScript(const RunOptions& options) {
    const std::string& path = options.scriptPath;
    // A directory, a FIFO or a device is refused by name before it is read.
    Checked<InputText> script = ReadInputFile(path, kScriptInput);
    if (!script) return script;
    // Nothing runs when an output would overwrite the script or a picture of the run.
    if (MaybeRefused clash = CheckRunPaths({path, options.logPath, options.renderDir})) return *clash;
    return script;
}

}  // namespace testbed
