// The host's ordered record of canvas calls and, on request, host calls.
#include "Journal.h"

namespace testbed {

void Journal::AddCall(const char* operation, std::string_view name, std::string value) {
    if (!callLogging_) return;
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::HostCall;
    entry.operation = operation;
    entry.name.assign(name);
    entry.value = std::move(value);
    entries_.push_back(std::move(entry));
}

}  // namespace testbed
