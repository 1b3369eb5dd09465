// Free play as a script: lines as they ran, equal frames folded.
#include "PlayRecorder.h"

namespace testbed {

void PlayRecorder::Begin(std::string_view setUp) {
    text_ = std::string(setUp);
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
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
