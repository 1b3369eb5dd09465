// A session with its page: the session, its settings-page host and its command language,
// built together.
#include "SessionWithPage.h"

#include <cstdio>
#include <string>
#include <vector>

#include "../script/CommandFamilies.h"

namespace testbed::ui {

// Joins a session, its settings page and its script language, and frames a run with StartRun and
// EndRun. The constructor adds the page commands to the language; EndRun ends the session and
// gathers what went wrong into one result.
SessionWithPage::SessionWithPage(SessionOptions options) : session_(std::move(options)) {
    AddPageCommands(language_, page_);
    ClaimLibrariesWhenParsed(language_, session_);
}

void SessionWithPage::StartRun(DrawLogWriter* log, bool callLogging) {
    session_.SetLog(log);
    session_.host().journal().setCallLogging(callLogging);
}

SessionWithPage::Ended SessionWithPage::EndRun() {
    Ended ended;
    ended.plugins = session_.End();
    if (DrawLogWriter* log = session_.log()) ended.unwritten = log->Flush();
    // Read after the session has ended, so violations during its end count as well. Each summary
    // line goes to stderr, while the result carries only the total.
    const std::vector<Violation> violations = session_.host().Violations();
    for (const std::string& line : SummarizeViolations(violations))
        std::fprintf(stderr, "testbed: violation, %s\n", line.c_str());
    if (!violations.empty())
        ended.violated = Refuse({}, "the host refused " + std::to_string(violations.size()) +
                                        " call(s) that broke its rules",
                                RefusalKind::Check);
    return ended;
}

}  // namespace testbed::ui
