// A session with its page: a session assembled with its settings-page host and its command
// language — the one place where the program, the live window, the benchmarks and the tests
// build one.
#pragma once

#include <string_view>

#include "../script/DrawLog.h"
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

    // Every line checked against these commands, the page family included.
    Checked<Script> Parse(std::string_view text) const { return Script::Parse(text, language_); }

    // A front end's run, set up and ended the same way by the headless run and by every run
    // of the live window. Before the first line: the draw log the program opened (null for
    // none) and whether the plug-ins' host calls are logged from the first line on.
    void StartRun(DrawLogWriter* log, bool callLogging);
    // What failed as a run ended, each part on its own so that a front end says it in its place.
    struct Ended {
        // A plug-in's fault at the end (Session::End): one no line took, or an unload's
        // ("unloading 'NAME': 'NAME' onUnload threw ..."), exit 1.
        MaybeRefused plugins;
        // The draw log's first failed write, the last records included (kind File, exit 2).
        MaybeRefused unwritten;
        // "the host refused N call(s) that broke its rules" (kind Check, exit 1).
        MaybeRefused violated;
    };
    // After the last line, or when a run is given up (the window's restart and quit): the
    // session's end (its plug-ins unloaded, while the exit guard still watches the run), the
    // draw log handed everything, then every kind of call the host refused because a plug-in
    // broke its rules, said once with its count ("testbed: violation, ...").
    Ended EndRun();

private:
    Session session_;
    SessionPage page_{session_};  // after the session: it lets go of the page first
    ScriptLanguage language_;
};

}  // namespace testbed::ui
