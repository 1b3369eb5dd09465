// The front ends' one set-up: pictures limited, lines checked, the draw log opened.
#include "FrontEnd.h"

#include <cstdio>

#include "../render/HeadlessTarget.h"
#include "../render/RenderError.h"

namespace testbed {

// Holds the steps a run takes before its first line, plus Said for reporting. Failures come back
// as refusals; CheckScript prints its own, while LimitPictures and OpenDrawLog leave the printing
// to their caller.
MaybeRefused LimitPictures(ui::SessionWithPage& assembled, PictureLimit limit) {
    if (limit == PictureLimit::None) return std::nullopt;
    try {
        assembled.SetLargestPicture(LargestHeadlessPictureSide());
    } catch (const RenderError& e) {
        // With IfAvailable the failure is dropped and no largest size is set.
        if (limit == PictureLimit::Required)
            return Refuse({}, std::string("cannot render: ") + e.what(), RefusalKind::File);
    }
    return std::nullopt;
}

Checked<Script> CheckScript(const ui::SessionWithPage& assembled, const std::string& scriptPath,
                            const std::string& scriptText) {
    Checked<Script> script = assembled.Parse(scriptText);
    if (script) return script;
    for (const Refusal& line : script.refusal().parts)
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), line.line, line.why.c_str());
    std::fprintf(stderr, "testbed: %s\n", script.refusal().why.c_str());
    return script;
}

Checked<std::unique_ptr<DrawLogWriter>> OpenDrawLog(const std::string& path) {
    // A null writer is a success here, distinct from a refusal.
    if (path.empty()) return std::unique_ptr<DrawLogWriter>();
    return DrawLogWriter::Open(path);
}

// Hands the refusal back so that a caller can print and return it in one statement.
Refusal Said(Refusal refusal) {
    std::fprintf(stderr, "testbed: %s\n", refusal.Message().c_str());
    return refusal;
}

}  // namespace testbed
