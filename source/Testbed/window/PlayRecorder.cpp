// Free play as a script: lines as they ran, equal frames folded.
#include "PlayRecorder.h"

#include <filesystem>

#include "../host/ConsoleLine.h"

namespace testbed {

namespace {

// `plugin load PATH` with a relative PATH (one with a folder in it: a bare name is looked up in
// the plug-ins' folder) made absolute from the script's folder; every other line as it is.
std::string Anchored(std::string_view line, const std::string& scriptFolder) {
    const Checked<std::vector<std::string>> words = SplitConsoleLine(line);
    if (scriptFolder.empty() || !words || words->size() != 3 || (*words)[0] != "plugin" || (*words)[1] != "load")
        return std::string(line);
    const std::filesystem::path path((*words)[2]);
    if (path.is_absolute() || (*words)[2].find('/') == std::string::npos) return std::string(line);
    const std::string absolute = (std::filesystem::absolute(scriptFolder) / path).lexically_normal().string();
    if (absolute.find_first_of("\"\n") != std::string::npos) return std::string(line);
    return "plugin load \"" + absolute + "\"";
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
