// The frame's record: appended where things happen, read by everything that shows a frame.
#include "Journal.h"

#include <utility>

namespace testbed {

namespace {
// Each journal gets a number of its own; the thread that made it keeps that number, so no
// other thread (nor a later journal at the same address) passes for its frame thread.
std::atomic<uint64_t> g_journalsMade{0};
// Stays 0 on a thread that has made no journal. Identities start at 1, so such a thread never
// matches one.
thread_local uint64_t t_journalOfThisThread = 0;

uint64_t MadeOnThisThread() {
    const uint64_t identity = ++g_journalsMade;
    // A thread remembers only the journal it made last.
    t_journalOfThisThread = identity;
    return identity;
}
}  // namespace

Journal::Journal(const Clock& clock)
    : clock_(clock),
      identity_(MadeOnThisThread()),
      records_(4096),
      next_(records_.data()),
      end_(records_.data() + records_.size()) {}

bool Journal::OnFrameThread() const { return t_journalOfThisThread == identity_; }

// --- appending ------------------------------------------------------------------------------

void Journal::BeginFrame() {
    // Joins before the frame count goes up, so entries posted during the old frame are stamped
    // with that frame and not the new one.
    JoinPosted();
    ++frame_;
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::FrameStart;
    AddFull(entry);
}

void Journal::AddHit(const BallHit& hit) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Hit;
    entry.hit.sentBlock = hit.contact.has_value();
    entry.hit.contact = hit.contact.value_or(Vector{});
    entry.hit.forgedBall = hit.ballAddress.has_value();
    entry.hit.ballAddress = hit.ballAddress.value_or(0);
    entry.hit.source = hit.source;
    // The name travels beside the entry because Post copies it; a view stored in the entry would
    // point into the caller's memory. hits_ is left alone here, since only the frame thread
    // changes it, and JoinPosted counts the hit later.
    if (!OnFrameThread()) return Post(entry, hit.car, {});
    JoinPosted();
    ++hits_;
    entry.name = Name(hit.car);
    AddFull(entry);
}

void Journal::AddConsole(std::string_view line) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Console;
    if (!OnFrameThread()) return Post(entry, {}, line);
    // Entries already posted go in first, so they keep their place ahead of this line.
    JoinPosted();
    entry.text = Text(line);
    AddFull(entry);
}

void Journal::AddTestbedRecord(std::string_view key, std::string_view json) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Testbed;
    if (!OnFrameThread()) return Post(entry, key, json);
    JoinPosted();
    entry.name = Name(key);
    entry.text = Text(json);
    AddFull(entry);
}

void Journal::AddCall(const char* operation, std::string_view name, JournalValue value) {
    if (!callLogging_) return;
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::HostCall;
    entry.operation = operation;
    entry.value = value;
    if (!OnFrameThread()) return Post(entry, name, {});
    JoinPosted();
    entry.name = Name(name);
    AddFull(entry);
}

void Journal::AddViolation(const Violation& violation) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Violation;
    entry.operation = OperationOf(violation.op).name;
    entry.rule = violation.kind;
    entry.side = violation.side;
    if (!OnFrameThread()) return Post(entry, violation.plugin, {});
    JoinPosted();
    entry.name = Name(violation.plugin);
    AddFull(entry);
}

void Journal::AddFull(JournalEntry entry) {
    entry.frame = frame_;
    entry.clockNs = lastClockNs_ = clock_.Now();
    // Must come before the write through next_, which may stand at the end of the store. The
    // record then takes full_.size() as its index, the place the entry gets in the push_back that
    // follows.
    if (next_ == end_) Grow();
    *next_++ = {entry.kind, uint32_t(full_.size()), {}};
    full_.push_back(entry);
}

void Journal::Grow() {
    // Measured before the resize, which may move the storage and leave next_ and end_ dangling. A
    // full store of 4096 records grows to 8192, with next_ set again at offset 4096.
    const size_t used = size();
    records_.resize(records_.size() * 2);
    next_ = records_.data() + used;
    end_ = records_.data() + records_.size();
}

std::string_view Journal::Name(std::string_view name) {
    if (name.empty()) return {};
    // The transparent comparator lets the view be looked up without building a string. The view
    // returned points at the key inside the map's node, not at the caller's text.
    auto it = names_.find(name);
    if (it == names_.end()) it = names_.emplace(std::string(name), 0).first;
    return it->first;
}

std::string_view Journal::Text(std::string_view text) { return texts_.emplace_back(text); }

// --- other threads' entries ----------------------------------------------------------------

void Journal::Post(JournalEntry entry, std::string_view name, std::string_view text) {
    const LockGuard lock(inboxLock_);
    inbox_.push_back({entry, std::string(name), std::string(text)});
    // Set while the lock is held, so the flag and the inbox change together.
    posted_.store(true, std::memory_order_release);
}

void Journal::JoinPosted() {
    // With nothing posted, an append costs one atomic load and takes no lock.
    if (!posted_.load(std::memory_order_acquire)) [[likely]]
        return;
    std::vector<Posted> posted;
    {
        const LockGuard lock(inboxLock_);
        // Takes the whole inbox in one swap, so posting threads wait only for that and not for the
        // copying and stamping below.
        posted.swap(inbox_);
        // Cleared under the same lock as the swap: no post can slip between the two and have its
        // flag wiped. The lock gives the ordering, so relaxed is enough.
        posted_.store(false, std::memory_order_relaxed);
    }
    for (Posted& p : posted) {
        JournalEntry entry = p.entry;
        entry.name = Name(p.name);
        entry.text = p.text.empty() ? std::string_view{} : Text(p.text);
        if (entry.kind == JournalEntry::Kind::Hit) ++hits_;
        AddFull(entry);
    }
}

// --- reading -----------------------------------------------------------------------------------

JournalEntry Journal::EntryOf(const Record& record, const JournalEntry& before) const {
    const float* n = record.numbers;
    JournalEntry entry;
    switch (record.kind) {
    case JournalEntry::Kind::SetColor: entry = JournalEntry(LinearColor{n[0], n[1], n[2], n[3]}); break;
    case JournalEntry::Kind::ProjectF: entry = JournalEntry(Vector{n[0], n[1], n[2]}, Vector2F{n[3], n[4]}); break;
    case JournalEntry::Kind::DrawLine: entry = JournalEntry(Vector2F{n[0], n[1]}, Vector2F{n[2], n[3]}, n[4]); break;
    default: return full_[record.full];
    }
    // A canvas call happens inside a drawable, within the frame of the entry before it.
    entry.frame = before.frame;
    // The small record holds no stamp, so a run of canvas calls passes the same frame and clock
    // reading from one entry to the next.
    entry.clockNs = before.clockNs;
    return entry;
}

const std::vector<JournalEntry>& Journal::entries() {
    // Joining first lets this read include what other threads have posted. The loop then makes
    // only the missing entries: with 3 made and 5 records, it makes those at 3 and 4.
    JoinPosted();
    // Records are only ever appended between two clears, so what was made stays right.
    for (size_t i = entries_.size(), used = size(); i < used; ++i)
        entries_.push_back(EntryOf(records_[i], i == 0 ? lastBeforeClear_ : entries_.back()));
    return entries_;
}

std::span<const JournalEntry> Journal::EntriesSince(const JournalMark& mark) {
    const std::vector<JournalEntry>& all = entries();
    // The clamp gives an empty span when the mark lies past the end, as it can after a Clear.
    return std::span<const JournalEntry>(all).subspan(std::min(mark.records, all.size()));
}

JournalMark Journal::Mark() {
    // Entries posted before the mark are joined ahead of it, so a later RollBack to this mark
    // keeps them.
    JoinPosted();
    return {size(), full_.size(), texts_.size()};
}

void Journal::RollBack(const JournalMark& mark) {
    // A mark past the present end, such as one taken before a Clear, changes nothing.
    if (mark.records > size()) return;
    next_ = records_.data() + mark.records;
    full_.resize(std::min(full_.size(), mark.full));
    texts_.resize(std::min(texts_.size(), mark.texts));
    // entries_ may lag behind the records. Rolling back to 10 records cuts 12 made entries to 10,
    // but leaves 8 as they are. Names, the frame count and the hit count are not rolled back.
    if (entries_.size() > mark.records) entries_.resize(mark.records);
}

void Journal::Clear() {
    // Canvas calls recorded after the clear belong to the frame of the last entry before it.
    lastBeforeClear_.frame = frame_;
    lastBeforeClear_.clockNs = lastClockNs_;
    next_ = records_.data();
    full_.clear();
    // Ends the life of each text view handed out since the last Clear; names stay valid.
    texts_.clear();
    entries_.clear();
}

}  // namespace testbed
