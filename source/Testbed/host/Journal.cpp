// The host's ordered record of canvas calls and, on request, host calls.
#include "Journal.h"

namespace testbed {

std::string_view Journal::Name(std::string_view name) {
    if (name.empty()) return {};
    auto it = names_.find(name);
    if (it == names_.end()) it = names_.emplace(std::string(name), 0).first;
    return it->first;
}

void Journal::AddCall(const char* operation, std::string_view name, JournalValue value) {
    if (!callLogging_) return;
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::HostCall;
    entry.operation = operation;
    entry.name = Name(name);
    entry.value = value;
    entries_.push_back(entry);
}

void Journal::AddViolation(const Violation& violation) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Violation;
    entry.operation = OperationOf(violation.op).name;
    entry.name = Name(violation.plugin);
    entry.rule = violation.kind;
    entry.side = violation.side;
    entries_.push_back(entry);
}

}  // namespace testbed
