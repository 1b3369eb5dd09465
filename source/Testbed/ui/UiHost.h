// The testbed's Dear ImGui: one headless context, its frames and the draw data they leave.
//
// The testbed links its own copy of Dear ImGui, and every plug-in library links another;
// they meet only in the context created here, which the settings host hands to a page
// through UseUiContext. No window system is needed: the display size, the frame time,
// the key map and the font atlas are set here, so frames run the same on any machine.
#pragma once

#include <imgui.h>

#include <string>

namespace testbed::ui {

class UiHost {
public:
    struct Options {
        ImVec2 displaySize{1280.0f, 960.0f};  // = 1280x960  // pixels; room for the page and an open colour picker
        float deltaTime = 1.0f / 60.0f;        // = 1/60 s    // time per UI frame; Dear ImGui requires > 0
    };

    UiHost();
    explicit UiHost(const Options& options);
    ~UiHost();
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;

    // The context, as handed to a page's UseUiContext.
    ImGuiContext* Context() const { return context_; }
    // The context's input/output block. Input is polled state in this generation of
    // Dear ImGui: write MousePos, MouseDown, KeysDown, KeyCtrl, characters between frames.
    ImGuiIO& Io();

    // Makes this host's context current in the testbed's copy of Dear ImGui and starts a
    // frame. Every Dear ImGui call of the testbed between BeginFrame and EndFrame lands here.
    void BeginFrame();
    // Ends the frame and builds its draw data.
    void EndFrame();
    // Frames ended so far.
    int FrameCount() const { return frames_; }
    // Draw data of the last ended frame, valid until the next BeginFrame; null before the
    // first frame has ended.
    ImDrawData* DrawData();

    // The font atlas as 8-bit RGBA pixels, for a renderer to upload once; it then tells
    // the texture's id through SetFontTextureId, which the draw commands carry.
    struct FontPixels {
        const unsigned char* rgba = nullptr;
        int width = 0;
        int height = 0;
    };
    FontPixels FontAtlas();
    void SetFontTextureId(ImTextureID id);

    // The clipboard is a string held here. Dear ImGui's text capture (LogToClipboard) also
    // ends here, which is how the testbed reads the texts a page draws.
    const std::string& Clipboard() const { return clipboard_; }
    void SetClipboard(std::string text) { clipboard_ = std::move(text); }

    // Key indices used in io.KeysDown: the key map is the identity, so KeysDown[ImGuiKey_X]
    // is the key Dear ImGui knows as ImGuiKey_X. A platform layer may replace the map.
    static int KeyIndex(ImGuiKey key) { return static_cast<int>(key); }

private:
    void MakeCurrent() const;
    static const char* GetClipboardText(void* user);
    static void SetClipboardText(void* user, const char* text);

    ImGuiContext* context_ = nullptr;
    std::string clipboard_;
    bool inFrame_ = false;
    int frames_ = 0;
};

}  // namespace testbed::ui
