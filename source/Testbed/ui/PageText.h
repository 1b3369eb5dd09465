// Page text: Dear ImGui's text capture of a page, split into lines and read by their form.
//
// The capture decorates what it writes: a checkbox as "[x] label" or "[ ] label", a button as
// "[ label ]", a slider as "{ value } label", a separator as a line of dashes; texts and
// colour labels stay bare (a colour is told from a text only by finding its swatch).
#pragma once

#include <string>
#include <vector>

namespace testbed::ui {

enum class RowKind { Text, Separator, Button, Checkbox, Slider, Color };
const char* RowKindName(RowKind kind);

// One visual line of the page.
struct PageRow {
    RowKind kind = RowKind::Text;
    std::string label;  // the widget's label, or the text of a text line; empty for separators
    std::string value;  // a slider's value as displayed ("15.000", "5"); a checkbox's "1" or "0"
};

// The captured lines, top to bottom, without trailing blanks; blank lines left out.
std::vector<std::string> SplitCapturedLines(const std::string& captured);
// What a captured line says by its form alone (Text when no form matches).
PageRow ReadCapturedLine(const std::string& line);

}  // namespace testbed::ui
