// The draw log: one JSON object per line, written in batches of whole records.
//
// Index: [SECTION] text · [SECTION] records · [SECTION] output
#include "DrawLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../base/OutputFiles.h"
#include "../host/Variables.h"

namespace testbed {

namespace {
// A batch grows to about this size before it is written even within a frame: a frame's
// records (some 17 KB with host calls) normally go out in one write at the next frame.
constexpr size_t kBatchBytes = 64 * 1024;
}  // namespace

// [SECTION] text

std::string HostCallValue(const JournalValue& value) {
    switch (value.kind) {
        case JournalValue::Kind::None: return {};
        case JournalValue::Kind::Int: return std::to_string(value.integer);
        case JournalValue::Kind::Float: return FloatText(value.number);
        case JournalValue::Kind::Color:
            return "(" + FloatText(value.color.R) + ", " +
                   FloatText(value.color.G) + ", " +
                   FloatText(value.color.B) + ", " +
                   FloatText(value.color.A) + ")";
    }
    return {};
}

// [SECTION] records

namespace {
void AppendInteger(std::string& out, int64_t value) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(buffer, end);
}
void AppendPair(std::string& out, Vector2F v) { AppendJsonFloats(out, {v.X, v.Y}); }
void AppendTriple(std::string& out, Vector v) { AppendJsonFloats(out, {v.X, v.Y, v.Z}); }
void AppendColor(std::string& out, LinearColor c) { AppendJsonFloats(out, {c.R, c.G, c.B, c.A}); }
}  // namespace

void DrawLogWriter::Prefix(int frame, int64_t clockNs) {
    pending_ += "{\"frame\":";
    AppendInteger(pending_, frame);
    pending_ += ",\"clock_ns\":";
    AppendInteger(pending_, clockNs);
    pending_ += ',';
}

void DrawLogWriter::EndRecord() {
    pending_ += "}\n";
    // A stream buffers on its own and may be read while the run goes on (an in-memory
    // log): it gets each record, whole, as soon as it is finished.
    if (stream_) {
        errno = 0;
        stream_->write(pending_.data(), std::streamsize(pending_.size()));
        if (!*stream_) return Fail(errno ? errno : EIO);
        pending_.clear();
        return;
    }
    if (pending_.size() >= kBatchBytes) WriteOut();
}

void DrawLogWriter::Write(const JournalEntry& e) {
    if (failure_) return;
    // The previous frame goes out whole before this one starts.
    if (e.kind == JournalEntry::Kind::FrameStart) WriteOut();
    Prefix(e.frame, e.clockNs);
    switch (e.kind) {
        case JournalEntry::Kind::FrameStart: pending_ += "\"begin\":\"frame\""; break;
        case JournalEntry::Kind::Hit: AppendHit(e); break;
        case JournalEntry::Kind::Console:
            pending_ += "\"console\":";
            AppendJsonString(pending_, e.text);
            break;
        case JournalEntry::Kind::Testbed:
            AppendJsonString(pending_, e.name);
            pending_ += ':';
            pending_ += e.text;
            break;
        case JournalEntry::Kind::SetColor:
            pending_ += "\"call\":\"SetColor\",\"color\":";
            AppendColor(pending_, e.color);
            break;
        case JournalEntry::Kind::ProjectF:
            pending_ += "\"call\":\"ProjectF\",\"in\":";
            AppendTriple(pending_, e.in);
            pending_ += ",\"out\":";
            AppendPair(pending_, e.out);
            break;
        case JournalEntry::Kind::DrawLine:
            pending_ += "\"call\":\"DrawLine\",\"from\":";
            AppendPair(pending_, e.from);
            pending_ += ",\"to\":";
            AppendPair(pending_, e.to);
            pending_ += ",\"width\":";
            AppendJsonFloat(pending_, e.width);
            break;
        case JournalEntry::Kind::HostCall: {
            pending_ += "\"host\":";
            AppendJsonString(pending_, e.operation);
            if (!e.name.empty()) {
                pending_ += ",\"name\":";
                AppendJsonString(pending_, e.name);
            }
            const std::string value = HostCallValue(e.value);
            if (!value.empty()) {
                pending_ += ",\"value\":";
                AppendJsonString(pending_, value);
            }
            break;
        }
        case JournalEntry::Kind::Violation:
            pending_ += "\"violation\":";
            AppendJsonString(pending_, e.operation);
            pending_ += ",\"rule\":";
            AppendJsonString(pending_, ViolationKindName(e.rule));
            pending_ += ",\"side\":";
            AppendJsonString(pending_, SideName(e.side));
            pending_ += ",\"plugin\":";
            AppendJsonString(pending_, e.name);
            break;
    }
    EndRecord();
}

// The `hit` record: the car, the contact point (or a block that was not sent), a forged
// ball address, and whether the world's own play fired it.
void DrawLogWriter::AppendHit(const JournalEntry& e) {
    pending_ += "\"hit\":{\"car\":";
    AppendJsonString(pending_, e.name);
    if (e.hit.sentBlock) {
        pending_ += ",\"contact\":";
        AppendTriple(pending_, e.hit.contact);
    } else {
        pending_ += ",\"block\":null";
    }
    if (e.hit.forgedBall) {
        pending_ += ",\"ball\":";
        pending_ += std::to_string(e.hit.ballAddress);
    }
    if (e.hit.source == HitSource::Contact || e.hit.source == HitSource::Trace) pending_ += ",\"from\":\"contact\"";
    pending_ += '}';
}

// [SECTION] output

DrawLogWriter::DrawLogWriter(int fd, std::string name, bool owned)
    : fd_(fd), ownsFd_(owned), name_(std::move(name)) {
    pending_.reserve(kBatchBytes * 2);
}

DrawLogWriter::DrawLogWriter(std::ostream& out, std::string name) : stream_(&out), name_(std::move(name)) {
    pending_.reserve(kBatchBytes * 2);
}

DrawLogWriter::~DrawLogWriter() {
    const bool failedBefore = failure_.has_value();
    Flush();
    if (ownsFd_ && fd_ >= 0 && ::close(fd_) != 0 && !failure_) Fail(errno);
    if (failure_ && !failedBefore) std::fprintf(stderr, "testbed: %s\n", failure_->Message().c_str());
}

Checked<std::unique_ptr<DrawLogWriter>> DrawLogWriter::Open(const std::string& path) {
    if (path == "-") {
        Checked<FileClaim> claim = ClaimStandardOutput("the draw log");
        if (!claim) return claim.refusal();
        auto writer = std::make_unique<DrawLogWriter>(STDOUT_FILENO, "standard output");
        writer->claim_ = std::move(*claim);
        return writer;
    }
    Checked<OpenedOutput> output = OpenOutputFile(path, "the draw log");
    if (!output) return output.refusal();
    auto writer = std::make_unique<DrawLogWriter>(output->fd, path, true);
    writer->claim_ = std::move(output->claim);
    return writer;
}

MaybeRefused DrawLogWriter::Flush() {
    if (!failure_) WriteOut();
    return failure_;
}

void DrawLogWriter::Fail(int error) {
    failure_ = Refuse("draw log " + name_, std::string("cannot write: ") + std::strerror(error),
                      RefusalKind::File);
    pending_.clear();
}

void DrawLogWriter::WriteOut() {
    if (failure_) return;
    if (stream_) {
        errno = 0;
        stream_->write(pending_.data(), std::streamsize(pending_.size()));
        stream_->flush();
        if (!*stream_) return Fail(errno ? errno : EIO);
        pending_.clear();
        return;
    }
    if (pending_.empty()) return;
    // One write for the batch; the loop only carries on after a short write, which a
    // full disk gives just before it refuses outright.
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : EIO;
        // A file cut inside a record is trimmed back to the last whole one, so whoever
        // reads the log finds it ends where a record ends.
        struct stat info{};
        if (done > 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            const size_t keep = pending_.rfind('\n', done - 1);
            const off_t end = ::lseek(fd_, 0, SEEK_CUR);
            if (end >= 0) {
                const off_t cut = end - off_t(done) + (keep == std::string::npos ? 0 : off_t(keep + 1));
                if (::ftruncate(fd_, cut) == 0) ::lseek(fd_, cut, SEEK_SET);
            }
        }
        return Fail(error);
    }
    pending_.clear();
}

}  // namespace testbed
