// Free play: the set-up written for a run without a script, and the shots read and checked.
#include "FreePlay.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <system_error>

#include "../base/InputFiles.h"
#include "FrontEnd.h"

namespace testbed {

namespace fs = std::filesystem;

std::string FreePlaySetUp(const ui::SessionWithPage& assembled, const std::vector<std::string>& plugins) {
    std::string text;
    if (plugins.empty()) text += "plugin load Orbwick\n";
    for (const std::string& plugin : plugins) {
        // A path with a blank is one word only in quotes.
        const bool blank = plugin.find_first_of(" \t\r") != std::string::npos;
        text += "plugin load " + (blank ? "\"" + plugin + "\"" : plugin) + "\n";
    }
    text +=
        "game offline\n"
        "physics arena box\n"
        "ball place 0 0 92.75\n"
        // The local car on its kick-off spot, facing the ball (+Y), resting on its wheels.
        "car place 0 -4608 17.032 90 0 0\n"
        "car boost 33.3\n"
        "physics on\n";
    // The camera that follows the car is a newer command; a language without it keeps the
    // window's own camera.
    if (assembled.Parse("camera chase\n")) text += "camera chase\n";
    return text;
}

MaybeRefused CheckPluginWord(const std::string& nameOrPath) {
    if (nameOrPath.find_first_of("\"\n") != std::string::npos)
        return Refuse("--plugin", "'" + nameOrPath + "' cannot be loaded by a script line (it holds a double quote "
                                  "or a line break)",
                      RefusalKind::Usage);
    return std::nullopt;
}

std::string BuiltInShotsFolder(const std::string& programFolder) {
    std::error_code error;
    const fs::path installed = fs::path(programFolder) / TESTBED_INSTALLED_SHOTS;
    if (fs::is_directory(installed, error)) return installed.string();
    return TESTBED_SOURCE_SHOTS;
}

namespace {

// The shot scripts of one folder in file-name order, with their names for the keys.
struct ShotFile {
    std::string path;
    std::string name;
};

Checked<std::vector<ShotFile>> ShotFiles(const std::string& folder) {
    static const std::regex kShotName("[0-9]{2}-(.+)\\.script");
    std::error_code error;
    std::vector<ShotFile> files;
    fs::directory_iterator entries(folder, error);
    if (error) return Refuse("--shots", "cannot read the folder '" + folder + "': " + error.message(), RefusalKind::File);
    for (const fs::directory_entry& entry : entries) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".script")) continue;  // a note or a picture beside the shots
        std::smatch match;
        if (!std::regex_match(file, match, kShotName))
            return Refuse("--shots", "'" + entry.path().string() +
                                         "' is not named as a shot is: NN-name.script (01-kickoff.script), "
                                         "the number giving its place among the keys",
                          RefusalKind::File);
        files.push_back({entry.path().string(), match[1].str()});
    }
    std::sort(files.begin(), files.end(), [](const ShotFile& a, const ShotFile& b) {
        return fs::path(a.path).filename() < fs::path(b.path).filename();
    });
    return files;
}

}  // namespace

Checked<std::vector<PlayShot>> ReadShots(const ui::SessionWithPage& assembled, const std::string& builtInFolder,
                                         const std::string& userFolder) {
    std::vector<ShotFile> files;
    std::error_code error;
    if (!builtInFolder.empty() && fs::is_directory(builtInFolder, error)) {
        Checked<std::vector<ShotFile>> builtIn = ShotFiles(builtInFolder);
        if (!builtIn) return Said(builtIn.refusal());
        files = std::move(*builtIn);
    }
    const size_t builtInCount = files.size();
    if (!userFolder.empty()) {
        if (!fs::is_directory(userFolder, error))
            return Said(Refuse("--shots", "'" + userFolder + "' is no folder", RefusalKind::File));
        Checked<std::vector<ShotFile>> own = ShotFiles(userFolder);
        if (!own) return Said(own.refusal());
        files.insert(files.end(), own->begin(), own->end());
    }
    if (files.size() > kMostShots)
        return Said(Refuse("--shots", std::to_string(files.size()) + " shots (" + std::to_string(builtInCount) +
                                     " built in, in '" + builtInFolder + "', " + std::to_string(files.size() - builtInCount) + " from '" +
                                     userFolder + "'): the keys 1 to 9 take at most " + std::to_string(kMostShots),
                           RefusalKind::Line));
    std::vector<PlayShot> shots;
    for (const ShotFile& file : files) {
        Checked<InputText> script = ReadInputFile(file.path, kScriptInput);
        if (!script) return Said(script.refusal());
        // A line that does not parse is printed with its file and line by CheckScript.
        if (const Checked<Script> parsed = CheckScript(assembled, file.path, script->text); !parsed)
            return parsed.refusal();
        shots.push_back({file.name, std::move(script->text)});
    }
    return shots;
}

}  // namespace testbed
