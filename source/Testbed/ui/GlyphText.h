// Glyph reader: the text a Dear ImGui window shows, read back from the glyphs it drew.
//
// Every visible character is one textured quad whose texture corners are exactly the corners
// of that glyph in the font atlas. Spaces draw nothing; they show as gaps in the pen position,
// and a change of baseline is a new line. This reads what is on screen, not what a widget was
// asked to show, so a tooltip or a popup can be checked as a person would read it.
#pragma once

#include <imgui.h>

#include <string>

struct ImGuiWindow;

namespace testbed::ui {

// The texts `window` drew in its last frame, in drawing order, as UTF-8: blanks where the pen
// skipped a space's width, a line break where the baseline moved.
std::string ReadWindowText(const ImGuiWindow& window, const ImFontAtlas& atlas);

}  // namespace testbed::ui
