// Shows a plug-in's settings page in a window of the testbed's own.
#include "SettingsHost.h"

#include <imgui_internal.h>

#include <cstdint>
#include <utility>

#include "../host/Host.h"
#include "../host/HostRules.h"

namespace testbed::ui {

std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> SettingsSideOf(
    const std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>& plugin) {
    return std::dynamic_pointer_cast<BakkesMod::Plugin::PluginSettingsWindow>(plugin);
}

SettingsHost::SettingsHost(UiHost& ui) : ui_(ui) {}

SettingsHost::~SettingsHost() {
    if (page_ != nullptr) {
        Detach();
    }
}

// Any page already shown is detached first, even when the new one is null, so attaching null works
// as a detach; the old title and window name then stay.
void SettingsHost::Attach(std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> page, int pluginId) {
    if (page_ != nullptr) {
        Detach();
    }
    page_ = std::move(page);
    if (page_ == nullptr) {
        return;
    }
    pluginId_ = pluginId;
    // Covers both calls into the page below, so a host call made from either counts against this
    // plug-in.
    const SideScope ui(ThreadSide::Ui, pluginId_);
    title_ = page_->SettingsTitle();
    windowName_ = title_ + kWindowId;
    page_->UseUiContext(reinterpret_cast<uintptr_t>(ui_.Context()));
}

void SettingsHost::Detach() {
    ImGui::SetCurrentContext(ui_.Context());
    ImGuiContext& g = *ui_.Context();
    // Level 0 closes the whole popup stack; Dear ImGui asserts that the level is below the stack's
    // size, so an empty stack must skip this.
    if (g.OpenPopupStack.Size > 0) {
        ImGui::ClosePopupToLevel(0, false);
    }
    ImGuiWindow* window = Window();
    // Comparing root windows also catches a widget active in a child window of the page.
    if (g.ActiveId != 0 && g.ActiveIdWindow != nullptr && window != nullptr &&
        g.ActiveIdWindow->RootWindow == window) {
        ImGui::ClearActiveID();
    }
    // Drops a capture still pending, which would otherwise fire in the next page's first frame.
    captureText_ = false;
    page_.reset();
}

ImGuiWindow* SettingsHost::Window() const {
    if (windowName_.empty()) {
        return nullptr;
    }
    ImGui::SetCurrentContext(ui_.Context());
    return ImGui::FindWindowByName(windowName_.c_str());
}

void SettingsHost::Draw() {
    if (page_ == nullptr) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(kWindowX, kWindowY), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth, kWindowHeight), ImGuiCond_Always);
    if (ImGui::Begin(windowName_.c_str(), nullptr, kWindowFlags)) {
        if (captureText_) {
            ImGui::LogToClipboard();
        }
        const SideScope ui(ThreadSide::Ui, pluginId_);
        // An exception out of the page is the plug-in's fault, kept by the host; the page
        // is not drawn again.
        Host* host = Host::Current();
        // With no current host there is no fault record to consult, so the page is called
        // directly. A faulted plug-in leaves the window drawn but empty.
        if (!host) {
            page_->RenderSettings();
        } else if (!host->Faulted(pluginId_)) {
            host->CallPlugin(pluginId_, "the settings page", [&] { page_->RenderSettings(); });
        }
    }
    captureText_ = false;
    // Dear ImGui requires End after every Begin, even one that returned false.
    ImGui::End();
}

}  // namespace testbed::ui
