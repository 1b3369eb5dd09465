// The host's two sides: the calling thread's side and the words for a broken rule.
#include "HostRules.h"

namespace testbed {

namespace {
// Each thread starts on the game side, running no plug-in's code, outside any drawable.
thread_local ThreadSide t_side = ThreadSide::Game;
thread_local int t_plugin = 0;
thread_local bool t_drawing = false;
}  // namespace

std::atomic<int> g_uiSideScopes{0};

ThreadSide CurrentSide() { return t_side; }
int CurrentCaller() { return t_plugin; }
bool InDrawableCall() { return t_drawing; }

SideScope::SideScope(ThreadSide side, int pluginId) : side_(t_side), plugin_(t_plugin) {
    // Counts only a step from another side onto the UI side: a UI scope inside a UI scope adds
    // nothing. A game scope opened inside a UI scope leaves the count up, so NoThreadOnUiSide
    // stays false for it and the thread's own side has to be asked.
    if (side == ThreadSide::Ui && side_ != ThreadSide::Ui) g_uiSideScopes.fetch_add(1, std::memory_order_acq_rel);
    t_side = side;
    // An id of 0 leaves the outer plug-in in place, so a change of side alone does not lose the
    // name a violation is reported under.
    if (pluginId != 0) t_plugin = pluginId;
}

SideScope::~SideScope() {
    // Mirrors the constructor's test, so it must run before t_side is restored. It relies on
    // scopes ending in reverse order, on the thread that opened them: then t_side still holds this
    // scope's own side here, and each add is matched by one subtract.
    if (t_side == ThreadSide::Ui && side_ != ThreadSide::Ui) g_uiSideScopes.fetch_sub(1, std::memory_order_acq_rel);
    t_side = side_;
    t_plugin = plugin_;
}

// The side is saved and switched by the side_ member before the drawing flag is touched. Keeping
// the old flag lets a drawable call nested in another end without marking the outer one as over.
DrawableScope::DrawableScope(int pluginId) : side_(ThreadSide::Game, pluginId), wasDrawing_(t_drawing) {
    t_drawing = true;
}

DrawableScope::~DrawableScope() { t_drawing = wasDrawing_; }

std::string SideTable() {
    std::string text = "| operation | belongs to | may be called from |\n|---|---|---|\n";
    for (const HostOperation& row : kHostOperations) {
        text += "| `";
        text += row.name;
        text += "` | ";
        text += row.group;
        text += " | ";
        text += row.callableFrom == CallableFrom::Either ? "either side" : "game side only";
        text += " |\n";
    }
    return text;
}

std::string ViolationMessage(const Violation& v) {
    const std::string who = v.plugin.empty() ? "a plug-in" : "'" + v.plugin + "'";
    const std::string op = OperationOf(v.op).name;
    // A handle violation is worded without the side, since a canvas used outside its drawable call
    // is refused even on the game side.
    if (v.kind == Violation::Kind::Handle)
        return who + " called " + op + " on a canvas outside its drawable call; a canvas is valid only "
               "while the drawable it was handed to runs, so nothing was drawn";
    return who + " called " + op + " from the " + (v.side == ThreadSide::Ui ? "UI side (the settings page)" : "game side") +
           "; it is a game-side operation (" + OperationOf(v.op).group + "), so the host refused it";
}

std::vector<std::string> SummarizeViolations(const std::vector<Violation>& violations) {
    std::vector<std::string> messages;
    std::vector<size_t> counts;
    for (const Violation& v : violations) {
        const std::string message = ViolationMessage(v);
        // Compares the finished sentences, so two violations merge when they read the same, even
        // if their plug-in ids differ. Messages A, B, A leave messages {A, B} and counts {2, 1},
        // which print as "2 times: A" and "once: B".
        size_t i = 0;
        while (i < messages.size() && messages[i] != message) ++i;
        if (i == messages.size()) {
            messages.push_back(message);
            counts.push_back(0);
        }
        ++counts[i];
    }
    // The counts are put in front only after the search is over, because the search matches the
    // bare sentences.
    for (size_t i = 0; i < messages.size(); ++i)
        messages[i] = (counts[i] == 1 ? std::string("once") : std::to_string(counts[i]) + " times") + ": " + messages[i];
    return messages;
}

}  // namespace testbed
