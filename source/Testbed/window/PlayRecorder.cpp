// Free play as a script: lines as they ran, equal frames folded.
#include "PlayRecorder.h"

#include <filesystem>

#include "../host/ConsoleLine.h"

namespace testbed {

namespace {

// The file lines of a set-up, made to replay from any folder: `plugin load PATH` with a relative
// PATH (one with a folder in it: a bare name is looked up in the plug-ins' folder) made absolute
// from the script's folder, `world play FILE` with a relative FILE from the current folder, where
// the run read it; every other line as it is.
std::string Anchored(std::string_view line, const std::string& scriptFolder) {
    const Checked<std::vector<std::string>> words = SplitConsoleLine(line);
    if (!words || words->size() != 3) return std::string(line);
    const std::string& verb = (*words)[0];
    const std::string& what = (*words)[1];
    const std::string& file = (*words)[2];
    std::filesystem::path from;
    if (verb == "plugin" && what == "load" && file.find('/') != std::string::npos && !scriptFolder.empty())
        from = std::filesystem::absolute(scriptFolder);
    else if (verb == "world" && what == "play")
        from = std::filesystem::current_path();
    else
        return std::string(line);
    if (std::filesystem::path(file).is_absolute()) return std::string(line);
    const std::string absolute = (from / file).lexically_normal().string();
    if (absolute.find_first_of("\"\n") != std::string::npos) return std::string(line);
    return verb + " " + what + " \"" + absolute + "\"";
}

}  // namespace

void PlayRecorder::Begin(std::string_view setUp, const std::string& scriptFolder) {
    text_.clear();
    for (size_t at = 0; at < setUp.size();) {
        const size_t end = std::min(setUp.find('\n', at), setUp.size());
        text_ += Anchored(setUp.substr(at, end - at), scriptFolder);
        text_ += '\n';
        at = end + 1;
    }
    text_ += "# free play\n";
    pendingStep_ = 0;
    pendingFrames_ = 0;
}

void PlayRecorder::Fold(std::string& into) const {
    if (pendingFrames_ == 0) return;
    into += "frames " + std::to_string(pendingFrames_) + " " + std::to_string(pendingStep_) + "ns\n";
}

void PlayRecorder::Line(std::string_view line) {
    Fold(text_);
    pendingFrames_ = 0;
    text_ += line;
    text_ += '\n';
}

void PlayRecorder::Frame(int64_t stepNs) {
    if (pendingFrames_ > 0 && stepNs != pendingStep_) {
        Fold(text_);
        pendingFrames_ = 0;
    }
    pendingStep_ = stepNs;
    ++pendingFrames_;
}

std::string PlayRecorder::Text() const {
    std::string text = text_;
    Fold(text);
    return text;
}

}  // namespace testbed
