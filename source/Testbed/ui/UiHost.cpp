// The testbed's Dear ImGui: one headless context, its frames and the draw data they leave.
#include "UiHost.h"

#include <utility>

namespace testbed::ui {

UiHost::UiHost() : UiHost(Options{}) {}

UiHost::UiHost(const Options& options) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = options.displaySize;
    io.DeltaTime = options.deltaTime > 0.0f ? options.deltaTime : 1.0f / 60.0f;
    // Nothing is read from or written to disk: the same script gives the same UI.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.GetClipboardTextFn = &UiHost::GetClipboardText;
    io.SetClipboardTextFn = &UiHost::SetClipboardText;
    io.ClipboardUserData = this;
    for (int key = 0; key < ImGuiKey_COUNT; ++key) {
        io.KeyMap[key] = KeyIndex(static_cast<ImGuiKey>(key));
    }
    // Building the atlas is what lets NewFrame run without a renderer.
    FontAtlas();

    if (previous != nullptr) {
        ImGui::SetCurrentContext(previous);
    }
}

UiHost::~UiHost() {
    if (inFrame_) {
        MakeCurrent();
        ImGui::EndFrame();
    }
    ImGui::DestroyContext(context_);
}

void UiHost::MakeCurrent() const { ImGui::SetCurrentContext(context_); }

ImGuiIO& UiHost::Io() {
    MakeCurrent();
    return ImGui::GetIO();
}

void UiHost::BeginFrame() {
    MakeCurrent();
    ImGui::NewFrame();
    inFrame_ = true;
}

void UiHost::EndFrame() {
    MakeCurrent();
    ImGui::Render();
    inFrame_ = false;
    ++frames_;
}

ImDrawData* UiHost::DrawData() {
    if (frames_ == 0 || inFrame_) {
        return nullptr;
    }
    MakeCurrent();
    return ImGui::GetDrawData();
}

UiHost::FontPixels UiHost::FontAtlas() {
    MakeCurrent();
    FontPixels pixels;
    unsigned char* rgba = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&rgba, &pixels.width, &pixels.height);
    pixels.rgba = rgba;
    return pixels;
}

void UiHost::SetFontTextureId(ImTextureID id) {
    MakeCurrent();
    ImGui::GetIO().Fonts->SetTexID(id);
}

const char* UiHost::GetClipboardText(void* user) {
    return static_cast<UiHost*>(user)->clipboard_.c_str();
}

void UiHost::SetClipboardText(void* user, const char* text) {
    static_cast<UiHost*>(user)->clipboard_ = text != nullptr ? text : "";
}

}  // namespace testbed::ui
