// The settings side every plug-in with a page shares: taking over the host's UI context.
#include "SettingsWindowBase.h"

#include <imgui.h>

void SettingsWindowBase::UseUiContext(uintptr_t context) {
    ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
}
