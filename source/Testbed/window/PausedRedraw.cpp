// Paused redraw: the drawables run again at the same clock; the journal keeps the game frame's record.
#include "PausedRedraw.h"

#include "../host/Journal.h"

namespace testbed {

MaybeRefused RedrawAtSameClock(Session& session, const std::function<void(std::span<const JournalEntry>)>& look) {
    Journal& journal = session.host().journal();
    const JournalMark frameEnd = journal.Mark();
    session.host().RenderFrame();
    look(journal.EntriesSince(frameEnd));
    journal.RollBack(frameEnd);
    return session.TakePluginFault();
}

}  // namespace testbed
