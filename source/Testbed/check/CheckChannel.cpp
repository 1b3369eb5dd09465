// The isolated plug-in side's messages: written and read back.
#include "CheckChannel.h"

#include <cstdlib>

namespace testbed {

namespace {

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
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

std::string Message(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + Escape(f);
    return line + "\n";
}

}  // namespace

std::string BeginMessage(const std::string& check) { return Message({"begin", check}); }
std::string CallMessage(const std::string& check, const std::string& what) { return Message({"call", check, what}); }
std::string ConsoleMessage(const std::string& line) { return Message({"console", line}); }
std::string DoneMessage() { return Message({"done"}); }

std::string CheckMessage(const CheckResult& r) {
    const char* state = r.skipped ? "skip" : !r.passed ? "FAIL" : r.warning ? "warn" : "pass";
    return Message({"check", r.name, state, std::to_string(r.ms), r.detail});
}

std::optional<ChannelMessage> ReadMessage(const std::string& line) {
    ChannelMessage message;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        const std::string field = Unescape(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (message.kind.empty() && start == 0)
            message.kind = field;
        else
            message.fields.push_back(field);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (message.kind.empty()) return std::nullopt;
    return message;
}

std::optional<CheckResult> ResultOf(const ChannelMessage& m) {
    if (m.kind != "check" || m.fields.size() != 4) return std::nullopt;
    CheckResult r;
    r.name = m.fields[0];
    const std::string& state = m.fields[1];
    if (state != "pass" && state != "warn" && state != "FAIL" && state != "skip") return std::nullopt;
    r.passed = state == "pass" || state == "warn";
    r.warning = state == "warn";
    r.skipped = state == "skip";
    r.ms = std::strtod(m.fields[2].c_str(), nullptr);
    r.detail = m.fields[3];
    return r;
}

}  // namespace testbed
