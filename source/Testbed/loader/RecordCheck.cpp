// Checks a plug-in's exported record before the host trusts it.
#include "RecordCheck.h"

#include <cstdio>

namespace testbed {

using BakkesMod::Plugin::PluginRecord;

// Vets a record by address before following it: the record, its texts and its function pointers
// are compared with the segments of a ModuleMap, and memory is read only once it is known to lie
// in one. CheckPluginRecord depends on the order of its checks, because the later ones read fields
// that the first one proved readable. ReadModuleText serves the texts and IsCode the function
// pointers, which are compared but not called here. A map without segments refuses any record.
bool ModuleMap::Contains(uintptr_t address, size_t size) const {
    // The range must fit in one segment. Subtracting from the end, instead of adding size to
    // address, cannot wrap around for a huge size: in a segment from 0x1000 to 0x2000, address
    // 0x1ff8 leaves 8 bytes, so size 8 fits and 9 does not.
    for (const Segment& s : segments)
        if (address >= s.begin && address < s.end && size <= s.end - address) return true;
    return false;
}

bool ModuleMap::IsCode(uintptr_t address) const {
    for (const Segment& s : segments)
        if (s.executable && address >= s.begin && address < s.end) return true;
    return false;
}

// An empty text comes back as an empty string, not as nullopt, so the caller can tell it from a
// failed read.
std::optional<std::string> ReadModuleText(const ModuleMap& module, const char* text, size_t limit) {
    if (text == nullptr) return std::nullopt;
    std::string result;
    const auto start = reinterpret_cast<uintptr_t>(text);
    // The bound is inclusive to leave room for the terminator: with limit 256, a NUL at index 256
    // still passes, while a text of 257 characters fails.
    for (size_t i = 0; i <= limit; ++i) {
        // Tested byte by byte before each read, since a short text may sit close to a segment's
        // end, where testing the full limit at once would refuse it.
        if (!module.Contains(start + i)) return std::nullopt;
        if (text[i] == '\0') return result;
        result += text[i];
    }
    return std::nullopt;
}

namespace {
std::string Hex(uintptr_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
    return text;
}
}  // namespace

MaybeRefused CheckPluginRecord(const PluginRecord* record, const ModuleMap& module, CheckList& checks) {
    checks.Begin("exports");
    if (record == nullptr ||
        !module.Contains(reinterpret_cast<uintptr_t>(record), sizeof(PluginRecord)))
        return checks.Fail("exports", "the library does not define its own 'exports' record: declare it "
                                      "extern \"C\" PLUGIN_API const BakkesMod::Plugin::PluginRecord exports "
                                      "(without extern \"C\" a namespace-scope const is local to its file) and "
                                      "keep it in the library's export list");
    checks.Pass("exports", std::to_string(sizeof(PluginRecord)) + "-byte record at " +
                               Hex(reinterpret_cast<uintptr_t>(record)) + " in one of " +
                               std::to_string(module.segments.size()) + " segments");

    checks.Begin("api-version");
    // Equality refuses older and newer versions alike, before any field is read whose meaning
    // depends on shared declarations.
    if (record->apiVersion != BakkesMod::Plugin::kPluginApiVersion)
        return checks.Fail("api-version", "the record speaks API version " +
                                              std::to_string(record->apiVersion) +
                                              "; this host speaks " +
                                              std::to_string(BakkesMod::Plugin::kPluginApiVersion) +
                                              "; build it against this host's declarations and fill apiVersion "
                                              "with BakkesMod::Plugin::kPluginApiVersion");
    checks.Pass("api-version", std::to_string(record->apiVersion));

    checks.Begin("texts");
    struct TextField {
        const char* name;
        const char* value;
        size_t limit;
        bool mayBeEmpty;
    };
    // Only sourcePath may be empty, and even it may not be null.
    const TextField texts[] = {
        {"classId", record->classId, kMaxRecordText, false},
        {"displayName", record->displayName, kMaxRecordText, false},
        {"versionText", record->versionText, kMaxRecordText, false},
        {"sourcePath", record->sourcePath, kMaxSourcePath, true},
    };
    std::string seen;
    for (const TextField& field : texts) {
        if (field.value == nullptr)
            return checks.Fail("texts", std::string(field.name) + " is missing (null)");
        auto text = ReadModuleText(module, field.value, field.limit);
        if (!text)
            return checks.Fail("texts", std::string(field.name) +
                                            " does not end inside the library within " +
                                            std::to_string(field.limit) + " characters");
        if (text->empty() && !field.mayBeEmpty)
            return checks.Fail("texts", std::string(field.name) + " is empty");
        seen += (seen.empty() ? "" : ", ") + std::string(field.name) + " '" + *text + "'";
    }
    checks.Pass("texts", seen);

    checks.Begin("entry-points");
    struct EntryPoint {
        const char* name;
        uintptr_t address;
    };
    const EntryPoint entries[] = {
        {"createFn", reinterpret_cast<uintptr_t>(record->createFn)},
        {"destroyFn", reinterpret_cast<uintptr_t>(record->destroyFn)},
    };
    for (const EntryPoint& entry : entries) {
        if (entry.address == 0)
            return checks.Fail("entry-points", std::string(entry.name) + " is missing (null)");
        if (!module.IsCode(entry.address))
            return checks.Fail("entry-points",
                               std::string(entry.name) + " points outside the library's code");
    }
    checks.Pass("entry-points", "createFn " + Hex(entries[0].address) + ", destroyFn " +
                                    Hex(entries[1].address) + " in executable segments");
    return std::nullopt;
}

}  // namespace testbed
