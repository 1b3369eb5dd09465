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
    AddFull(entry);
}

void Journal::AddViolation(const Violation& violation) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Violation;
    entry.operation = OperationOf(violation.op).name;
    entry.name = Name(violation.plugin);
    entry.rule = violation.kind;
    entry.side = violation.side;
    AddFull(entry);
}

void Journal::AddFull(const JournalEntry& entry) {
    if (next_ == end_) Grow();
    *next_++ = {entry.kind, uint32_t(calls_.size()), {}};
    calls_.push_back(entry);
}

void Journal::Grow() {
    const size_t used = size();
    records_.resize(records_.size() * 2);
    next_ = records_.data() + used;
    end_ = records_.data() + records_.size();
}

void Journal::AddCanvas(const JournalEntry& entry) {
    switch (entry.kind) {
    case JournalEntry::Kind::SetColor: AddSetColor(entry.color); break;
    case JournalEntry::Kind::ProjectF: AddProjection(entry.in, entry.out); break;
    case JournalEntry::Kind::DrawLine: AddLine(entry.from, entry.to, entry.width); break;
    case JournalEntry::Kind::HostCall:
    case JournalEntry::Kind::Violation: AddFull(entry); break;
    }
}

JournalEntry Journal::EntryOf(const Record& record, const std::vector<JournalEntry>& calls) {
    const float* n = record.numbers;
    switch (record.kind) {
    case JournalEntry::Kind::SetColor: return JournalEntry(LinearColor{n[0], n[1], n[2], n[3]});
    case JournalEntry::Kind::ProjectF: return JournalEntry(Vector{n[0], n[1], n[2]}, Vector2F{n[3], n[4]});
    case JournalEntry::Kind::DrawLine: return JournalEntry(Vector2F{n[0], n[1]}, Vector2F{n[2], n[3]}, n[4]);
    case JournalEntry::Kind::HostCall:
    case JournalEntry::Kind::Violation: break;
    }
    return calls[record.call];
}

const std::vector<JournalEntry>& Journal::entries() const {
    // Records are only ever appended between two clears, so what was made stays right.
    for (size_t i = entries_.size(), used = size(); i < used; ++i) entries_.push_back(EntryOf(records_[i], calls_));
    return entries_;
}

}  // namespace testbed
