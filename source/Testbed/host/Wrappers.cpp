// The host operations plug-ins call, implemented over the testbed's host.
//
// Every handle holds an address. Before using one, the host checks that the address is
// one it handed out and that the object there is still alive; otherwise the call reads
// as zero and changes nothing.

#include "../../Orbwick/host/ActorWrappers.h"
#include "../../Orbwick/host/CVarManagerWrapper.h"
#include "../../Orbwick/host/CVarWrapper.h"
#include "../../Orbwick/host/CanvasWrapper.h"
#include "../../Orbwick/host/Clock.h"
#include "../../Orbwick/host/GameWrapper.h"
#include "Host.h"
#include "Numbers.h"

using testbed::ActorKind;
using testbed::Host;
using testbed::PluginContext;
using testbed::Variable;

namespace {

// The live plug-in record an address names, or nullptr.
PluginContext* PluginAt(uintptr_t address) {
    Host* host = Host::Current();
    return host && address ? host->PluginAtAddress(address) : nullptr;
}

Variable* VariableAt(uintptr_t address) {
    Host* host = Host::Current();
    return host ? host->variables().FromAddress(address) : nullptr;
}

const testbed::Actor* ActorAt(uintptr_t address) {
    Host* host = Host::Current();
    return host ? host->world().Find(address) : nullptr;
}

uintptr_t AddressIfKind(uintptr_t address, ActorKind kind) {
    Host* host = Host::Current();
    return host && host->world().Find(address, kind) ? address : 0;
}

Host* CanvasHost(uintptr_t address) {
    Host* host = Host::Current();
    return host && host->canvasAddress() == address ? host : nullptr;
}

void LogCall(const char* operation, std::string_view name = {}) {
    if (Host* host = Host::Current()) host->journal().AddCall(operation, name);
}

}  // namespace

// --- clock ------------------------------------------------------------------------------

#if !defined(ORBWICK_OWN_CLOCK)
int64_t MonotonicNow() {
    Host* host = Host::Current();
    return host ? host->clock().Now() : 0;
}
#endif

// --- actors -----------------------------------------------------------------------------

bool ActorWrapper::IsNull() const { return ActorAt(memory_address) == nullptr; }

Vector ActorWrapper::GetLocation() const {
    const testbed::Actor* actor = ActorAt(memory_address);
    LogCall("GetLocation");
    return actor ? actor->location : Vector{};
}

BallWrapper::BallWrapper(uintptr_t address) : ActorWrapper(AddressIfKind(address, ActorKind::Ball)) {}

CarWrapper::CarWrapper(uintptr_t address) : ActorWrapper(AddressIfKind(address, ActorKind::Car)) {}

uint32_t CarWrapper::HasFlip() const {
    const testbed::Actor* actor = ActorAt(memory_address);
    LogCall("HasFlip");
    return actor && actor->hasFlip ? 1u : 0u;
}

bool CarWrapper::AnyWheelTouchingGround() const {
    const testbed::Actor* actor = ActorAt(memory_address);
    LogCall("AnyWheelTouchingGround");
    return actor && actor->wheelsOnGround;
}

ServerWrapper::ServerWrapper(uintptr_t address)
    : ActorWrapper(AddressIfKind(address, ActorKind::Server)) {}

BallWrapper ServerWrapper::GetBall() const {
    LogCall("GetBall");
    if (IsNull()) return BallWrapper(0);
    return BallWrapper(Host::Current()->world().ball());
}

// --- canvas -----------------------------------------------------------------------------

void CanvasWrapper::SetColor(LinearColor color) {
    if (Host* host = CanvasHost(memory_address)) host->journal().AddSetColor(color);
}

Vector2F CanvasWrapper::ProjectF(Vector world) {
    Host* host = CanvasHost(memory_address);
    if (!host) return {};
    const Vector2F out = host->camera().Project(world);
    host->journal().AddProjection(world, out);
    return out;
}

void CanvasWrapper::DrawLine(Vector2F start, Vector2F end, float width) {
    if (Host* host = CanvasHost(memory_address)) host->journal().AddLine(start, end, width);
}

// --- variables --------------------------------------------------------------------------

bool CVarWrapper::IsNull() const { return VariableAt(memory_address) == nullptr; }

bool CVarWrapper::getBoolValue() const { return getIntValue() != 0; }

int CVarWrapper::getIntValue() const {
    const Variable* v = VariableAt(memory_address);
    if (!v || v->kind != testbed::VariableKind::Number) return 0;
    return testbed::SaturatingInt(v->number);
}

float CVarWrapper::getFloatValue() const {
    const Variable* v = VariableAt(memory_address);
    if (!v || v->kind != testbed::VariableKind::Number) return 0.0f;
    return v->number;
}

LinearColor CVarWrapper::getColorValue() const {
    const Variable* v = VariableAt(memory_address);
    if (!v || v->kind != testbed::VariableKind::Color) return {};
    return v->color;
}

namespace {
// Logs a write (the value as it was passed: the log writer turns it into text) and says on
// the console what the host did with it.
template <typename Store>
void WriteVariable(uintptr_t address, const char* operation, testbed::JournalValue value, Store store) {
    Host* host = Host::Current();
    Variable* v = VariableAt(address);
    if (!host || !v) return;
    host->journal().AddCall(operation, v->name, value);
    const testbed::StoreResult stored = store(host->variables(), *v);
    if (!stored)
        host->Print("refused: " + stored.refusal().why);
    else if (!stored->empty())
        host->Print(v->name + ": " + *stored);
}
using testbed::JournalValue;
using testbed::VariableManager;
}  // namespace

void CVarWrapper::setValue(int value) {
    WriteVariable(memory_address, "setValue(int)", {.kind = JournalValue::Kind::Int, .integer = value},
                  [&](VariableManager& m, Variable& v) { return m.SetNumber(v, float(value)); });
}

void CVarWrapper::setValue(float value) {
    WriteVariable(memory_address, "setValue(float)", {.kind = JournalValue::Kind::Float, .number = value},
                  [&](VariableManager& m, Variable& v) { return m.SetNumber(v, value); });
}

void CVarWrapper::setValue(LinearColor value) {
    WriteVariable(memory_address, "setValue(color)", {.kind = JournalValue::Kind::Color, .color = value},
                  [&](VariableManager& m, Variable& v) { return m.SetColor(v, value); });
}

// --- variable manager ---------------------------------------------------------------------

CVarWrapper CVarManagerWrapper::registerCvar(std::string_view name, std::string_view defaultValue,
                                             std::string_view description, bool searchable,
                                             bool hasMin, float min, bool hasMax, float max,
                                             bool saveToConfig) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return CVarWrapper(0);
    LogCall("registerCvar", name);
    Variable& v = plugin->host->variables().Register(name, defaultValue, description, hasMin, min,
                                                     hasMax, max, plugin->id);
    plugin->host->RegisterVariable(
        *plugin, name,
        {std::string(defaultValue), std::string(description), searchable, hasMin, min, hasMax, max,
         saveToConfig});
    return CVarWrapper(reinterpret_cast<uintptr_t>(&v));
}

void CVarManagerWrapper::registerNotifier(std::string_view name,
                                          std::function<void(std::vector<std::string>)> callback,
                                          std::string_view description, unsigned char permissions) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return;
    LogCall("registerNotifier", name);
    plugin->host->RegisterCommand(*plugin, name, std::move(callback), description, permissions);
}

CVarWrapper CVarManagerWrapper::getCvar(std::string_view name) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return CVarWrapper(0);
    LogCall("getCvar", name);
    return CVarWrapper(reinterpret_cast<uintptr_t>(plugin->host->variables().Find(name)));
}

void CVarManagerWrapper::executeCommand(std::string_view command, bool /*log*/) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return;
    LogCall("executeCommand", command);
    plugin->host->ExecuteConsoleLine(command);
}

// --- game -----------------------------------------------------------------------------------

bool GameWrapper::IsInGame() {
    PluginContext* plugin = PluginAt(memory_address);
    LogCall("IsInGame");
    return plugin && plugin->host->world().state() != testbed::GameState::MainMenu;
}

bool GameWrapper::IsInOnlineGame() {
    PluginContext* plugin = PluginAt(memory_address);
    LogCall("IsInOnlineGame");
    return plugin && plugin->host->world().state() == testbed::GameState::OnlineGame;
}

ServerWrapper GameWrapper::GetGameEventAsServer() {
    PluginContext* plugin = PluginAt(memory_address);
    LogCall("GetGameEventAsServer");
    return ServerWrapper(plugin ? plugin->host->world().server() : 0);
}

CarWrapper GameWrapper::GetLocalCar() {
    PluginContext* plugin = PluginAt(memory_address);
    LogCall("GetLocalCar");
    return CarWrapper(plugin ? plugin->host->world().localCar() : 0);
}

void GameWrapper::RegisterDrawable(std::function<void(CanvasWrapper)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return;
    LogCall("RegisterDrawable");
    plugin->host->RegisterDrawable(*plugin, std::move(callback));
}

void GameWrapper::HookEvent(std::string_view eventName, std::function<void(std::string)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return;
    LogCall("HookEvent", eventName);
    plugin->host->RegisterHook(*plugin, eventName, std::move(callback));
}

void GameWrapper::HookEventWithCallerPostRaw(
    std::string_view eventName, std::function<void(uintptr_t, void*, std::string)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return;
    LogCall("HookEventWithCallerPost", eventName);
    plugin->host->RegisterHookWithCaller(*plugin, eventName, std::move(callback));
}

void GameWrapper::Execute(std::function<void(GameWrapper*)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin) return;
    LogCall("Execute");
    plugin->host->QueueExecute(*plugin, std::move(callback));
}
