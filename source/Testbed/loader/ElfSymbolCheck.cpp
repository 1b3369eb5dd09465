// What a library's symbols tell its author: warnings about its exports and needs, and the
// cause and fix behind an undefined symbol or a library that will not leave memory.
#include "ElfSymbolCheck.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "ElfSymbols.h"

namespace testbed {

namespace {

// The names a plug-in library exports by design.
bool NeededByThePlugin(const std::string& symbol) {
    static const std::set<std::string> entryPoints = {"exports", "getPlugin", "deleteMe"};
    return entryPoints.count(symbol) > 0 || IsPluginBaseSymbol(symbol);
}

// Dear ImGui's names: ImGui::…, and its types ImDrawList, ImFont, ImVector<…>, …
bool IsDearImGui(const std::string& demangled) {
    return demangled.rfind("ImGui", 0) == 0 ||
           (demangled.size() > 2 && demangled[0] == 'I' && demangled[1] == 'm' && std::isupper(demangled[2]));
}

// "a, b, c and 12 more": at most `shown` names, demangled, in the order given.
std::string FewOf(const std::vector<std::string>& symbols, size_t shown) {
    std::string text;
    for (size_t i = 0; i < symbols.size() && i < shown; ++i) text += (i == 0 ? "" : ", ") + Demangle(symbols[i]);
    if (symbols.size() > shown) text += " and " + std::to_string(symbols.size() - shown) + " more";
    return text;
}

// Starts with a verb because each caller supplies the subject: CheckElfSymbols puts "the library"
// or "and it" before it, ExplainStillMapped puts "it".
std::string UniqueWarning(const std::vector<std::string>& unique) {
    return "defines " + std::to_string(unique.size()) + " GNU unique symbol(s) (" + FewOf(unique, 3) +
           "), and glibc never unloads a library that does: compile with -fno-gnu-unique "
           "(add_testbed_plugin does)";
}

}  // namespace

MaybeRefused CheckElfSymbols(const std::string& path, CheckList& checks) {
    checks.Begin("symbols");
    const Checked<ElfDynamicFacts> read = ReadElfDynamicFacts(path);
    if (!read) return checks.Fail("symbols", read.refusal().why);
    const ElfDynamicFacts& facts = *read;
    // This must come before the judgements below: without section headers the needed list is empty
    // too, and the library would be warned about a missing host library that it may well name.
    if (!facts.found) {
        checks.Pass("symbols", "no section headers to find the dynamic symbol table by: nothing to judge");
        return std::nullopt;
    }

    std::vector<std::string> warnings;
    // The comparison is of whole strings, so an entry with a directory or a version suffix does
    // not count as the host library.
    if (std::find(facts.needed.begin(), facts.needed.end(), kHostLibraryName) == facts.needed.end())
        warnings.push_back(std::string("does not name ") + kHostLibraryName +
                           " among the libraries it needs (DT_NEEDED): here its host calls resolve against the "
                           "testbed's copy, but a host that loads it alone cannot resolve them; link it against "
                           "the host library (OrbwickTestbed::Host, -lTestbedHost) with -Wl,--no-undefined");

    std::vector<std::string> extra;
    for (const std::string& symbol : facts.exported)
        if (!NeededByThePlugin(symbol)) extra.push_back(symbol);
    // Sorting makes the names quoted in the warning independent of their order in the symbol
    // table.
    std::sort(extra.begin(), extra.end());
    // Exactly 16 extra exports pass without a warning; the 17th brings one.
    if (extra.size() > kExtraExportsAllowed) {
        // Filled from the sorted list, and the stable partition below keeps that order within both
        // halves, so the three names quoted are the alphabetically first ImGui:: functions when
        // there are that many. Sorting is by mangled name.
        std::vector<std::string> imgui;
        for (const std::string& symbol : extra)
            if (IsDearImGui(Demangle(symbol))) imgui.push_back(symbol);
        // Its public functions first: the names an author recognises.
        std::stable_partition(imgui.begin(), imgui.end(),
                              [](const std::string& symbol) { return Demangle(symbol).rfind("ImGui::", 0) == 0; });
        // Each count is part of the one before: 400 exported, 380 of them extra, 350 of those Dear
        // ImGui's. Names are quoted from the Dear ImGui group if it has any, otherwise from all
        // the extras.
        std::string text = "exports " + std::to_string(facts.exported.size()) + " symbols, " +
                           std::to_string(extra.size()) +
                           " of them beyond what a plug-in needs (exports, getPlugin, deleteMe and the plug-in "
                           "base's members)";
        if (!imgui.empty())
            text += ", " + std::to_string(imgui.size()) + " of those Dear ImGui's (" + FewOf(imgui, 3) +
                    "): a static library linked in and exported, which another copy in the process binds to";
        else
            text += "; among the others " + FewOf(extra, 3);
        text += "; build with -fvisibility=hidden, the export list (a version script naming only those) and "
                "-Wl,--exclude-libs,ALL (add_testbed_plugin does all three)";
        warnings.push_back(text);
    }
    // Judged apart from the export count, since a single unique symbol is enough to keep the
    // library in memory.
    if (!facts.unique.empty()) warnings.push_back(UniqueWarning(facts.unique));

    if (!warnings.empty()) {
        std::string detail;
        // Each warning begins with a verb, so two of them read "the library does not name …; and
        // it defines …".
        for (const std::string& w : warnings) detail += (detail.empty() ? "" : "; and it ") + w;
        checks.Warn("symbols", "the library " + detail);
        // A warning is recorded in the list but not returned as a refusal, so CheckFile goes on to
        // the probe.
        return std::nullopt;
    }
    checks.Pass("symbols", "needs " + std::string(kHostLibraryName) + "; exports " +
                               std::to_string(facts.exported.size()) + " symbols, none GNU unique");
    return std::nullopt;
}

std::string ExplainLoaderRefusal(const std::string& reason) {
    // This is glibc's wording. A message without it, such as one about a missing file, is returned
    // untouched.
    const std::string marker = "undefined symbol: ";
    const size_t at = reason.find(marker);
    if (at == std::string::npos) return reason;
    const size_t begin = at + marker.size();
    // The name ends at a comma or white space, because the loader may add a version after it. From
    // "a.so: undefined symbol: _ZN3Foo3barEv, version V1" the loop takes _ZN3Foo3barEv, and the
    // text gains " (Foo::bar())".
    size_t end = begin;
    while (end < reason.size() && reason[end] != ',' && !std::isspace(static_cast<unsigned char>(reason[end]))) ++end;
    const std::string symbol = reason.substr(begin, end - begin);
    std::string text = reason;
    const std::string demangled = Demangle(symbol);
    // Demangle returns a plain C name unchanged, and then no repetition in brackets is added.
    if (demangled != symbol) text += " (" + demangled + ")";
    // Tested on the mangled name, which is the form IsPluginBaseSymbol searches. The two cases
    // differ in the remedy: a source file to compile in, or a library to link.
    if (IsPluginBaseSymbol(symbol))
        return text + ": it belongs to the plug-in base class, whose members every plug-in library compiles in "
                      "and exports: add BakkesModPlugin.cpp from the host declarations to the library's sources "
                      "(add_testbed_plugin does), and link with -Wl,--no-undefined so that the link says so";
    return text + ": nothing loaded defines it; link the library that does, and link with -Wl,--no-undefined "
                  "so that the link says so";
}

std::string ExplainStillMapped(const std::string& path) {
    // Reads the file on disk, not the mapped image, so it needs no open handle. An unreadable file
    // and one without unique symbols both give the empty string, meaning no explanation.
    const Checked<ElfDynamicFacts> read = ReadElfDynamicFacts(path);
    if (!read || read->unique.empty()) return "";
    return "it " + UniqueWarning(read->unique);
}

}  // namespace testbed
