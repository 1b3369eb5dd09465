// A session with its page: a session assembled with its settings-page host and its command
// language — the one place where the program, the live window, the benchmarks and the tests
// build one.
#pragma once

#include <string_view>

#include "../script/Script.h"
#include "../script/ScriptRun.h"
#include "../script/Session.h"
#include "PageCommands.h"

namespace testbed::ui {

class SessionWithPage {
public:
    explicit SessionWithPage(SessionOptions options);
    SessionWithPage(const SessionWithPage&) = delete;
    SessionWithPage& operator=(const SessionWithPage&) = delete;

    Session& session() { return session_; }
    SessionPage& page() { return page_; }
    const ScriptLanguage& language() const { return language_; }

    // For a run that makes pictures: see ScriptLanguage::SetLargestPicture.
    void SetLargestPicture(int side) { language_.SetLargestPicture(side); }

    // Every line checked against this workbench's commands, the page family included.
    Checked<Script> Parse(std::string_view text) const { return Script::Parse(text, language_); }

private:
    Session session_;
    SessionPage page_{session_};  // after the session: it lets go of the page first
    ScriptLanguage language_;
};

}  // namespace testbed::ui
