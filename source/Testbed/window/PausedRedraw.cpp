// Paused redraw: the drawables run again at the same clock; the journal keeps the game frame's calls.
#include "PausedRedraw.h"

#include <vector>

#include "../host/Journal.h"

namespace testbed {

void RedrawAtSameClock(Session& session, const std::function<void()>& look) {
    Journal& journal = session.host().journal();
    const std::vector<JournalEntry> kept = journal.entries();
    journal.Clear();
    session.host().RenderFrame();
    look();
    journal.Clear();
    for (const JournalEntry& entry : kept) journal.AddCanvas(entry);
}

}  // namespace testbed
