// What the isolated plug-in side tells the validator's parent over a pipe, one line a
// message, fields split by tabs (tabs, newlines and backslashes in a text escaped):
//   begin NAME          a check begins
//   call  NAME WHAT     the plug-in is about to be called (WHAT: the entry point and where)
//   check NAME STATE MS DETAIL   a check's result; STATE: pass, warn, FAIL or skip
//   console TEXT        a line of the host's console
//   done                the plug-in's side finished; nothing of the plug-in runs any more
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../loader/Checks.h"

namespace testbed {

std::string BeginMessage(const std::string& check);
std::string CallMessage(const std::string& check, const std::string& what);
std::string CheckMessage(const CheckResult& result);
std::string ConsoleMessage(const std::string& line);
std::string DoneMessage();

// One message read back: its kind and its fields, unescaped.
struct ChannelMessage {
    std::string kind;
    std::vector<std::string> fields;
};
std::optional<ChannelMessage> ReadMessage(const std::string& line);
// A "check" message's result; none when the fields do not make one.
std::optional<CheckResult> ResultOf(const ChannelMessage& message);

}  // namespace testbed
