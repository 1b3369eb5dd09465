// Glyph reader: the text a Dear ImGui window shows, read back from the glyphs it drew.
#include "GlyphText.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace testbed::ui {

// Recovers text from a window's vertex buffer by matching texture corners against the font atlas.
// Visible glyphs are first indexed by their top-left corner; the scan then looks for four vertices
// in a row that form one glyph's quad. Each match gives a pen position and a scale, and comparing
// these with the previous glyph's decides between a line break, blanks or nothing before the
// character is added.
std::string ReadWindowText(const ImGuiWindow& window, const ImFontAtlas& atlas) {
    struct GlyphRef {
        const ImFont* font;
        const ImFontGlyph* glyph;
    };
    std::map<std::pair<float, float>, GlyphRef> byCorner;
    for (const ImFont* font : atlas.Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible) {
                // Where two glyphs share a corner, emplace keeps the first. The stored pointers
                // borrow from the atlas and serve only within this call.
                byCorner.emplace(std::make_pair(glyph.U0, glyph.V0), GlyphRef{font, &glyph});
            }
        }
    }

    const ImVector<ImDrawVert>& vtx = window.DrawList->VtxBuffer;
    std::string text;
    bool havePrevious = false;
    float previousPenX = 0.0f;
    float previousPenY = 0.0f;
    float previousAdvance = 0.0f;
    for (int i = 0; i + 3 < vtx.Size;) {
        auto found = byCorner.find(std::make_pair(vtx[i].uv.x, vtx[i].uv.y));
        if (found == byCorner.end()) {
            // Other shapes share the buffer, so a miss moves on by one vertex; only a full match
            // skips four.
            ++i;
            continue;
        }
        const ImFontGlyph& g = *found->second.glyph;
        const bool quad = vtx[i + 1].uv.x == g.U1 && vtx[i + 1].uv.y == g.V0 &&
                          vtx[i + 2].uv.x == g.U1 && vtx[i + 2].uv.y == g.V1 &&
                          vtx[i + 3].uv.x == g.U0 && vtx[i + 3].uv.y == g.V1;
        if (!quad) {
            ++i;
            continue;
        }
        const float width = g.X1 - g.X0;
        const float scale = width > 0.0f ? (vtx[i + 1].pos.x - vtx[i].pos.x) / width : 1.0f;
        // Taking off the glyph's own offset gives the pen, which is comparable between tall and
        // short letters. With X0 1, X1 7 and a quad from 102 to 114, the scale is 2 and the pen is
        // at 100.
        const float penX = vtx[i].pos.x - g.X0 * scale;
        const float penY = vtx[i].pos.y - g.Y0 * scale;
        if (havePrevious) {
            if (std::fabs(penY - previousPenY) > 0.5f) {
                text += '\n';
            } else {
                const ImFontGlyph* space = found->second.font->FindGlyphNoFallback(' ');
                const float spaceAdvance =
                    (space != nullptr ? space->AdvanceX : found->second.font->FallbackAdvanceX) *
                    scale;
                const float gap = penX - (previousPenX + previousAdvance);
                // Rounding absorbs small shifts, and a negative gap is clamped to no blanks below.
                // With the previous pen at 100, an advance of 8, this pen at 116 and a blank 4
                // wide, the gap of 8 gives two blanks.
                const long spaces = spaceAdvance > 0.0f ? std::lround(gap / spaceAdvance) : 0;
                text.append(static_cast<size_t>(std::max(0L, spaces)), ' ');
            }
        }
        // Glyphs of this atlas are all below U+10000; encode the code point as UTF-8.
        const unsigned int c = g.Codepoint;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
        havePrevious = true;
        previousPenX = penX;
        previousPenY = penY;
        previousAdvance = g.AdvanceX * scale;
        i += 4;
    }
    return text;
}

}  // namespace testbed::ui
