// Every check the validator knows, in the order it runs them, with the level that adds it
// and what it needs; and the user's choice of checks (--level, --only, --skip) turned into
// the set of checks to leave out, or refused as a bad command line.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../base/Refusal.h"

namespace testbed {

// The deepest level: everything the validator can run.
inline constexpr int kTopLevel = 3;

// Who runs the checks: `testbed --check` (ELF, with its file checks and the settings page's
// seeded input) or the Windows loader (PE, without those).
enum class CheckRunner { Elf, Pe };

struct CheckInfo {
    const char* name;
    int level;        // the lowest level that runs it
    const char* what; // what it runs, for the documentation and --help
};

// The checks `runner` runs at `level`, in order.
std::vector<CheckInfo> ChecksAt(CheckRunner runner, int level);

// The user's choice: `only` and `skip` are lists of check names (at most one of the two is
// not empty). Returns the checks to leave out, or a refusal (RefusalKind::Usage) naming an
// unknown check, a check above `level`, both lists at once, or a skipped check that a chosen
// one needs. With --only, what the chosen checks need runs too.
Checked<std::set<std::string>> ChooseChecks(CheckRunner runner, int level, const std::vector<std::string>& only,
                                            const std::vector<std::string>& skip);

// A list of check names as --only and --skip give it ("load,frame"), split at its commas;
// refused (RefusalKind::Usage) when the list or any name in it is empty ("", "load,",
// ",load", "load,,frame"). Whether each name is a check is ChooseChecks' to say.
Checked<std::vector<std::string>> ParseCheckNames(const std::string& option, const std::string& list);

// The check's numbers as the command line gives them, refused (RefusalKind::Usage) with the
// option and the range: --level 1 to kTopLevel, --timeout 1 to 3600 seconds, --seed 0 to
// 4294967295.
Checked<int> ParseCheckLevel(const std::string& text);
Checked<int> ParseCheckTimeout(const std::string& text);
Checked<uint32_t> ParseCheckSeed(const std::string& text);

}  // namespace testbed
