// Registry: what plug-ins registered of one kind (commands, drawables, hooks), safe to change
// while the host runs it.
//
// A plug-in may register or remove entries from inside an entry the host is calling: a
// drawable that registers a drawable, a hook that hooks its own event, a command that
// registers its name again, a console line run from a drawable that reaches a command. The
// host calls entries in rounds (one frame's drawables, one event's hooks, one console line's
// command):
//   - an entry added during a round is not called in it; it takes part from the next round;
//   - an entry removed during a round is not called again, in that round or later; its
//     callable is destroyed at once, unless it is the one running, which is destroyed as its
//     call returns (never under it);
//   - rounds nest (a drawable that runs a console line that runs a command); the list is
//     compacted when the outermost round ends.
// Entries live in a deque, whose elements never move as it grows at its end, so growing the
// list under a running call cannot pull the callable away from it; it is compacted only when
// no round is under way.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace testbed {

template <class Entry>
class Registry {
public:
    // Takes part from the next round on.
    void Add(Entry entry) {
        slots_.emplace_back(std::move(entry));
        ++live_;
    }

    // Removes every live entry `matches` chooses.
    template <class Matches>
    void RemoveIf(Matches&& matches) {
        for (Slot& slot : slots_)
            if (slot.entry && !slot.removed && matches(*slot.entry)) {
                slot.removed = true;
                --live_;
                if (slot.running == 0) slot.entry.reset();
            }
        if (rounds_ == 0) Compact();
    }

    void Clear() {
        RemoveIf([](const Entry&) { return true; });
    }

    // Entries that will take part in the next round.
    size_t size() const { return live_; }

    // One round of calls: the entries there when it began, in the order they were added.
    class Round {
    public:
        explicit Round(Registry& registry) : registry_(registry), end_(registry.slots_.size()) { ++registry_.rounds_; }
        ~Round() {
            if (--registry_.rounds_ == 0) registry_.Compact();
        }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

        // Calls `visit(entry)` for each entry of the round still live, until `visit` returns
        // false. A round may be walked more than once (an event's plain hooks, then its post-hooks).
        template <class Visit>
        void Each(Visit&& visit) {
            for (size_t i = 0; i < end_; ++i) {
                Slot& slot = registry_.slots_[i];  // stays put while the deque grows
                if (!slot.entry || slot.removed) continue;
                const Running running(slot);
                if (!visit(std::as_const(*slot.entry))) return;
            }
        }

    private:
        Registry& registry_;
        const size_t end_;
    };

private:
    struct Slot {
        std::optional<Entry> entry;  // empty once removed and no call of it is under way
        bool removed = false;
        int running = 0;  // calls of this entry under way (a command that runs itself again)

        explicit Slot(Entry value) : entry(std::move(value)) {}
    };
    // Marks a slot's call under way; a slot removed meanwhile lets go of its entry as the last
    // call returns.
    struct Running {
        Slot& slot;
        explicit Running(Slot& s) : slot(s) { ++slot.running; }
        ~Running() {
            if (--slot.running == 0 && slot.removed) slot.entry.reset();
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };

    void Compact() {
        std::erase_if(slots_, [](const Slot& slot) { return slot.removed && slot.running == 0; });
    }

    std::deque<Slot> slots_;
    size_t live_ = 0;
    int rounds_ = 0;  // rounds under way; the list is compacted only outside them
};

}  // namespace testbed
