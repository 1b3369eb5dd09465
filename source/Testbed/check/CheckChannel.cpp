// The isolated plug-in side's messages: written and read back.
#include "CheckChannel.h"

#include <cmath>
#include <cstdlib>

namespace testbed {

namespace {

// Leaves no raw tab or newline in a field, so those two bytes can only be separators on the
// channel. The backslash is doubled so that Unescape can tell a literal one from the start of an
// escape.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end of the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Consumes the escaped byte together with its backslash, so two backslashes and a t read
        // as one backslash and a t, not as a tab. An unknown escape yields its second byte.
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

std::string Message(std::initializer_list<std::string> fields) {
    std::string line;
    // An empty line means no field has been written yet, so the first field must not be empty; the
    // callers pass the kind there. Later fields may be empty and still get their tab.
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + Escape(f);
    return line + "\n";
}

}  // namespace

std::string BeginMessage(const std::string& check) { return Message({"begin", check}); }
std::string CallMessage(const std::string& check, const std::string& what) { return Message({"call", check, what}); }
std::string ConsoleMessage(const std::string& line) { return Message({"console", line}); }
std::string DoneMessage() { return Message({"done"}); }

std::string CheckMessage(const CheckResult& r) {
    // Skipped is tested first and a failure outranks a warning, so a result that failed with a
    // warning set goes out as FAIL.
    const char* state = r.skipped ? "skip" : !r.passed ? "FAIL" : r.warning ? "warn" : "pass";
    return Message({"check", r.name, state, std::to_string(r.ms), r.detail});
}

std::optional<ChannelMessage> ReadMessage(std::string_view line) {
    ChannelMessage message;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        // Split at raw tabs first and unescaped after, so an escaped tab inside a text does not
        // start a new field.
        const std::string field =
            Unescape(std::string(line.substr(start, tab == std::string_view::npos ? tab : tab - start)));
        if (start == 0)
            message.kind = field;
        else
            message.fields.push_back(field);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    // Each kind with its number of fields, as the messages above write them.
    const struct {
        const char* kind;
        size_t fields;
    } kinds[] = {{"begin", 1}, {"call", 2}, {"check", 4}, {"console", 1}, {"done", 0}};
    // The count must match exactly: "done" is taken, while "done" with a trailing tab has one
    // empty field and is refused. A new kind of message needs a row here, or it is never accepted.
    for (const auto& k : kinds)
        if (message.kind == k.kind && message.fields.size() == k.fields) return message;
    return std::nullopt;
}

std::optional<CheckResult> ResultOf(const ChannelMessage& m) {
    if (m.kind != "check" || m.fields.size() != 4) return std::nullopt;
    CheckResult r;
    r.name = m.fields[0];
    const std::string& state = m.fields[1];
    if (state != "pass" && state != "warn" && state != "FAIL" && state != "skip") return std::nullopt;
    // A skipped check comes back with passed false, so skipped has to be looked at as well.
    r.passed = state == "pass" || state == "warn";
    r.warning = state == "warn";
    r.skipped = state == "skip";
    const std::string& ms = m.fields[2];
    char* end = nullptr;
    r.ms = std::strtod(ms.c_str(), &end);
    // The whole field must be the number: "12.5ms" stops short of the end. Empty text is tested
    // apart because there the end matches trivially, and isfinite is needed because strtod accepts
    // "inf" and "nan".
    if (ms.empty() || end != ms.c_str() + ms.size() || !std::isfinite(r.ms) || r.ms < 0) return std::nullopt;
    r.detail = m.fields[3];
    return r;
}

// The view given to onLine points into `bytes` or into pending_, which is cleared afterwards, so
// onLine must copy what it wants to keep.
std::string ChannelLines::Feed(std::string_view bytes, const std::function<std::string(std::string_view)>& onLine) {
    while (broken_.empty() && !bytes.empty()) {
        const size_t newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        // Tested before anything is appended, and for unfinished lines too, so endless output
        // without a newline cannot grow pending_. A line of exactly 65536 bytes passes; 65530
        // pending and 7 more break the channel.
        if (pending_.size() + piece.size() > kChannelLineLimit) {
            broken_ = "a line of more than " + std::to_string(kChannelLineLimit) + " bytes";
            pending_.clear();
            break;
        }
        if (newline == std::string_view::npos) {
            pending_.append(piece);
            break;
        }
        // A line that lies whole within `bytes` is handed on without a copy; only one split
        // between two calls goes through pending_.
        if (pending_.empty()) {
            broken_ = onLine(piece);
        } else {
            pending_.append(piece);
            broken_ = onLine(pending_);
            pending_.clear();
        }
        bytes.remove_prefix(newline + 1);
    }
    // A reason once set stays: later calls skip the loop and return it again.
    return broken_;
}

}  // namespace testbed
