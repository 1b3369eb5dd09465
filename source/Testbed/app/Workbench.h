// A workbench: a session assembled with its settings-page host and its command language —
// the one place where the program, the live window, the benchmarks and the tests build one.
#pragma once

#include <string_view>

#include "../script/Script.h"
#include "../script/ScriptRun.h"
#include "../script/Session.h"
#include "../ui/PageCommands.h"

namespace testbed {

class Workbench {
public:
    explicit Workbench(SessionOptions options);
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    Session& session() { return session_; }
    ui::SessionPage& page() { return page_; }
    const ScriptLanguage& language() const { return language_; }

    // For a run that makes pictures: see ScriptLanguage::SetLargestPicture.
    void SetLargestPicture(int side) { language_.SetLargestPicture(side); }

    // Every line checked against this workbench's commands, the page family included.
    Checked<Script> Parse(std::string_view text) const { return Script::Parse(text, language_); }

private:
    Session session_;
    ui::SessionPage page_{session_};  // after the session: it lets go of the page first
    ScriptLanguage language_;
};

}  // namespace testbed
