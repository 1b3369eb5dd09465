// Page text: Dear ImGui's text capture of a page, split into lines and read by their form.
#include "PageText.h"

#include <sstream>
#include <string_view>

#include "Testbed/base/Numbers.h"

namespace testbed::ui {

// Splits captured page text into lines and sorts each into a row by its punctuation alone.
// SplitCapturedLines trims line ends and drops blank lines; ReadCapturedLine takes one such line
// and falls back to Text with the whole line as its label. It does not produce Color, which has no
// form of its own. RowKindName gives the names that the `page rows` records use.
const char* RowKindName(RowKind kind) {
    switch (kind) {
        case RowKind::Text: return "text";
        case RowKind::Separator: return "separator";
        case RowKind::Button: return "button";
        case RowKind::Checkbox: return "checkbox";
        case RowKind::Slider: return "slider";
        case RowKind::Color: return "color";
    }
    return "?";
}

std::vector<std::string> SplitCapturedLines(const std::string& captured) {
    std::vector<std::string> lines;
    std::istringstream in(captured);
    std::string line;
    while (std::getline(in, line)) {
        // Leading blanks stay, so an indented widget line does not match the prefixes tested in
        // ReadCapturedLine.
        const size_t end = line.find_last_not_of(" \r");
        if (end != std::string::npos) lines.push_back(line.substr(0, end + 1));
    }
    return lines;
}

PageRow ReadCapturedLine(const std::string& line) {
    PageRow row;
    row.label = line;
    auto startsWith = [&](std::string_view prefix) { return line.rfind(prefix, 0) == 0; };
    if (line.find_first_not_of('-') == std::string::npos) {
        row.kind = RowKind::Separator;
        row.label.clear();
    } else if (startsWith("[x] ") || startsWith("[ ] ")) {
        row.kind = RowKind::Checkbox;
        row.label = line.substr(4);
        row.value = std::string(1, line[1] == 'x' ? '1' : '0');
    } else if (startsWith("[ ") && line.size() > 4 && line.ends_with(" ]")) {
        row.kind = RowKind::Button;
        row.label = line.substr(2, line.size() - 4);
    } else if (startsWith("{ ")) {
        const size_t close = line.find(" } ");
        // Braces count as a slider only around a number. In "{ 15.000 } Size" close is 8, giving
        // the value "15.000" and the label from position 11.
        if (close != std::string::npos && ParseDouble(line.substr(2, close - 2)).ok()) {
            row.kind = RowKind::Slider;
            row.value = line.substr(2, close - 2);
            row.label = line.substr(close + 3);
        }
    }
    return row;
}

}  // namespace testbed::ui
