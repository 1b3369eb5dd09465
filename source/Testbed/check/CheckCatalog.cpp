// The validator's checks, their levels and needs, and the user's choice among them.
#include "CheckCatalog.h"

#include <algorithm>

#include "../base/Numbers.h"

namespace testbed {

namespace {

// One row of the catalog: what a user sees of a check, and the facts that decide when it runs and
// what it brings along. Runs reads the level and windowsLoaderSkips; Needs reads lifecycle and
// needs; ChooseChecks combines both.
struct Entry {
    CheckInfo info;
    bool windowsLoaderSkips;  // only `testbed --check` runs it
    bool lifecycle;           // a step of the plug-in's load and unload: one step needs all others
    // Direct needs only; ChooseChecks follows the chain. Each name must be in the catalog, because
    // Needs uses Find's result without testing it for null. It must also run wherever this entry
    // runs: otherwise a plain run without --skip would find a need that is not chosen and be
    // refused.
    std::vector<const char*> needs;
};

// In the order the checks run. The lifecycle's steps stand or fall together: a plug-in
// created is also destroyed, and nothing after `open` runs without them.
const std::vector<Entry>& Catalog() {
    // The needs of file, format and truncated form a ring, so naming one with --only brings in all
    // three, and skipping just one is refused. The vector is built once and never changed, which
    // keeps the pointers from Find valid and lets Needs compare entries by address.
    static const std::vector<Entry> entries = {
        {{"file", 1, "the path is a regular file"}, true, false, {"truncated"}},
        {{"format", 1, "a 64-bit ELF shared library for this machine"}, true, false, {"file"}},
        {{"truncated", 1, "headers, segments and sections lie within the file"}, true, false, {"format"}},
        {{"symbols", 1, "the dynamic symbols: what it needs, no GNU unique symbol"}, true, false, {"truncated"}},
        {{"probe", 1, "a helper process maps it and reads its record"}, true, false, {}},
        {{"open", 1, "the system loader maps it"}, false, true, {}},
        {{"exports", 1, "the exported record is found"}, false, true, {}},
        {{"api-version", 1, "the record's API version"}, false, true, {}},
        {{"texts", 1, "the record's texts"}, false, true, {}},
        {{"entry-points", 1, "createFn and destroyFn lie in the library"}, false, true, {}},
        {{"unique", 1, "no other plug-in has its name"}, false, true, {}},
        {{"create", 1, "createFn, twice: one object, one handle"}, false, true, {}},
        {{"load", 1, "the handles, then onLoad"}, false, true, {}},
        {{"frame", 1, "one frame of the fixed scene"}, false, false, {"load"}},
        {{"settings", 1, "the settings page drawn into the host's Dear ImGui context"}, false, false, {"load"}},
        {{"sides", 1, "no game-side call from the UI side"}, false, false, {"load"}},
        {{"handles", 1, "a canvas used only during its drawable call"}, false, false, {"load"}},
        {{"worlds", 2, "frames over seeded random worlds and hostile hit parameter blocks"}, false, false, {"load"}},
        {{"page-input", kTopLevel, "the settings page under seeded random input"}, true, false, {"settings"}},
        {{"ui-thread", kTopLevel, "the page on a UI thread of its own while the game side runs frames"}, true, false,
         {"settings"}},
        {{"unload", 1, "onUnload, registrations removed, destroyFn, the library closed"}, false, true, {}},
        {{"verify", 1, "the library left memory; no host handle held"}, false, false, {"unload"}},
        {{"cycles", 2, "repeated loads and unloads: 10 at level 2, 100 at the top level; the heap stays flat"},
         false, false, {"verify"}},
    };
    return entries;
}

// The level is a minimum: "worlds" (2) runs at levels 2 and 3 but not at 1.
bool Runs(const Entry& e, CheckRunner runner, int level) {
    return e.info.level <= level && !(e.windowsLoaderSkips && runner == CheckRunner::Pe);
}

// Null when no entry has the name. Runner and level are not looked at, so a caller that takes
// names from the user has to test those itself.
const Entry* Find(const std::string& name) {
    for (const Entry& e : Catalog())
        if (name == e.info.name) return &e;
    return nullptr;
}

// What `e` needs directly: its own needs, and for a lifecycle step every other step.
std::vector<std::string> Needs(const Entry& e, CheckRunner runner, int level) {
    std::vector<std::string> needs(e.needs.begin(), e.needs.end());
    bool lifecycle = e.lifecycle;
    // One lifecycle step among the direct needs is enough to pull in the rest. "frame" needs only
    // "load" by its row, but gets open, exports and so on up to unload as well. "load" is then
    // listed twice, which does no harm since the callers only test or insert names in a set.
    for (const char* n : e.needs) lifecycle |= Find(n)->lifecycle;
    if (lifecycle)
        for (const Entry& other : Catalog())
            if (other.lifecycle && &other != &e && Runs(other, runner, level)) needs.push_back(other.info.name);
    return needs;
}

// Joined with ", " for the refusal of an unknown name.
std::string Names(CheckRunner runner, int level) {
    std::string names;
    for (const CheckInfo& c : ChecksAt(runner, level)) names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

Refusal Usage(const std::string& option, const std::string& why) { return Refuse(option, why, RefusalKind::Usage); }

}  // namespace

// Keeps the catalog's order, which ChooseChecks relies on to find the first broken need.
std::vector<CheckInfo> ChecksAt(CheckRunner runner, int level) {
    std::vector<CheckInfo> checks;
    for (const Entry& e : Catalog())
        if (Runs(e, runner, level)) checks.push_back(e.info);
    return checks;
}

// Works out the set to run first, then returns its complement among the checks of this runner and
// level. With both lists empty everything is chosen and the returned set is empty.
Checked<std::set<std::string>> ChooseChecks(CheckRunner runner, int level, const std::vector<std::string>& only,
                                            const std::vector<std::string>& skip) {
    if (!only.empty() && !skip.empty()) return Usage("--only", "--only and --skip do not go together; use one");
    const std::string option = only.empty() ? "--skip" : "--only";
    for (const std::string& name : only.empty() ? skip : only) {
        const Entry* e = Find(name);
        // For the Windows loader, a check it cannot run is treated like an unknown name. The list
        // in the message is taken at the top level, so it also shows checks that need a higher
        // --level.
        if (!e || (e->windowsLoaderSkips && runner == CheckRunner::Pe))
            return Usage(option, "no check is named '" + name + "' (the checks: " + Names(runner, kTopLevel) + ")");
        // Refused rather than ignored: "worlds" at level 1 answers that it runs from level 2 on
        // and to add --level 2.
        if (e->info.level > level)
            return Usage(option, "'" + name + "' runs from level " + std::to_string(e->info.level) + " on; add --level " +
                                     std::to_string(e->info.level));
    }

    std::set<std::string> chosen;
    if (only.empty()) {
        for (const CheckInfo& c : ChecksAt(runner, level))
            if (std::find(skip.begin(), skip.end(), c.name) == skip.end()) chosen.insert(c.name);
        // A chosen check that needs a skipped one: the first such pair, a check outside the
        // lifecycle named first (it says more than "create needs load").
        std::string needed, by;
        // Looking at direct needs is enough: on any chain from a chosen check to a skipped one,
        // some link goes straight from chosen to skipped.
        for (const CheckInfo& c : ChecksAt(runner, level)) {
            if (!chosen.count(c.name)) continue;
            for (const std::string& n : Needs(*Find(c.name), runner, level)) {
                if (chosen.count(n)) continue;
                // With --skip load, "open" is met first and recorded as needing "load"; "frame"
                // then replaces it, being outside the lifecycle. Later pairs change nothing, so
                // the message says that 'frame' needs 'load'.
                if (by.empty() || (Find(by)->lifecycle && !Find(c.name)->lifecycle)) needed = n, by = c.name;
            }
        }
        if (!by.empty())
            return Usage("--skip", "'" + by + "' needs '" + needed + "'; skip '" + by +
                                       "' too, or name the checks to run with --only");
    } else {
        // What the chosen checks need runs too, and what that needs.
        std::vector<std::string> todo(only.begin(), only.end());
        // A worklist, in which the order of visits does not affect the result. For --only format
        // it takes format, then file, then truncated, which asks for format again.
        while (!todo.empty()) {
            const std::string name = todo.back();
            todo.pop_back();
            // A name already chosen is not expanded again. Without this the loop would never end,
            // since the needs contain rings.
            if (!chosen.insert(name).second) continue;
            for (const std::string& n : Needs(*Find(name), runner, level)) todo.push_back(n);
        }
    }
    // Built from the checks that run here, so a check of a higher level is never reported as left
    // out.
    std::set<std::string> left;
    for (const CheckInfo& c : ChecksAt(runner, level))
        if (!chosen.count(c.name)) left.insert(c.name);
    return left;
}

namespace {

// Both bounds are inclusive. ParseInteger's own refusal is replaced by one that names the option,
// the range and the text given.
Checked<int64_t> WholeNumber(const std::string& option, const std::string& text, int64_t least, int64_t most) {
    const Checked<int64_t> n = ParseInteger(text, least, most);
    if (!n)
        return Usage(option, "takes a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                                 ", not '" + text + "'");
    return *n;
}

}  // namespace

// Splits without trimming, so a space after a comma stays part of the name and ChooseChecks will
// not know it.
Checked<std::vector<std::string>> ParseCheckNames(const std::string& option, const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        names.push_back(list.substr(start, comma - start));
    // The piece after the last comma, or the whole list when there is none. It is added even when
    // empty, so "" and "load," each leave an empty name for the loop below to refuse.
    names.push_back(list.substr(start));
    for (const std::string& name : names)
        if (name.empty())
            return Usage(option, "'" + list + "' has an empty check name; give names separated by commas");
    return names;
}

Checked<int> ParseCheckLevel(const std::string& text) {
    const Checked<int64_t> n = WholeNumber("--level", text, 1, kTopLevel);
    if (!n) return n.refusal();
    // The narrowing loses nothing, as the value is already known to lie between 1 and kTopLevel.
    return int(*n);
}

Checked<int> ParseCheckTimeout(const std::string& text) {
    const Checked<int64_t> n = WholeNumber("--timeout", text, 1, 3600);
    if (!n) return n.refusal();
    return int(*n);
}

Checked<uint32_t> ParseCheckSeed(const std::string& text) {
    // Parsed as 64 bits because the upper half of the seed's range does not fit an int; the bound
    // makes the cast to uint32_t exact.
    const Checked<int64_t> n = WholeNumber("--seed", text, 0, 0xFFFFFFFFll);
    if (!n) return n.refusal();
    return uint32_t(*n);
}

}  // namespace testbed
