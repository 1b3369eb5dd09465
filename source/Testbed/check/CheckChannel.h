// What the isolated plug-in side tells the validator's parent over a pipe, one line a
// message, fields split by tabs (tabs, newlines and backslashes in a text escaped):
//   begin NAME          a check begins
//   call  NAME WHAT     the plug-in is about to be called (WHAT: the entry point and where)
//   check NAME STATE MS DETAIL   a check's result; STATE: pass, warn, FAIL or skip
//   console TEXT        a line of the host's console
//   done                the plug-in's side finished; nothing of the plug-in runs any more
// The parent reads it as bounded lines (ChannelLines) and takes only well-formed messages: a
// line that is no message, or too long, breaks the channel, and the check ends there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../loader/Checks.h"

namespace testbed {

std::string BeginMessage(const std::string& check);
std::string CallMessage(const std::string& check, const std::string& what);
std::string CheckMessage(const CheckResult& result);
std::string ConsoleMessage(const std::string& line);
std::string DoneMessage();

// One message read back: its kind and its fields, unescaped. None when the line is no
// message: an unknown kind, or not the kind's number of fields.
struct ChannelMessage {
    std::string kind;
    std::vector<std::string> fields;
};
std::optional<ChannelMessage> ReadMessage(std::string_view line);
// A "check" message's result; none when the fields do not make one (an unknown state, a time
// that is not a finite number of milliseconds from 0 on).
std::optional<CheckResult> ResultOf(const ChannelMessage& message);

// The longest line the parent takes from the channel; a longer one breaks it.
inline constexpr size_t kChannelLineLimit = 64 * 1024;

// What came over the channel, cut into lines as it comes: each byte is looked at once, and
// no more than one line's worth (kChannelLineLimit) is ever kept.
class ChannelLines {
public:
    // Hands each whole line (without its newline) to `onLine`, which returns why the channel
    // is broken, or an empty text. Returns the first such reason, or why the line now being
    // read broke the channel ("a line of more than 65536 bytes"); empty while all is well.
    // Once broken, it takes nothing more.
    std::string Feed(std::string_view bytes, const std::function<std::string(std::string_view)>& onLine);

private:
    std::string pending_;
    std::string broken_;
};

}  // namespace testbed
