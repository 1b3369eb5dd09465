// The host operations plug-ins call, implemented over the testbed's host.
//
// Every handle holds an address. Before using one, the host checks that the address is
// one it handed out and that the object there is still alive; otherwise the call reads
// as zero and changes nothing.
//
// Every operation first asks the host whether the calling side may make it (the table in
// HostRules.h); a call from the wrong side is recorded and refused the same way: a null handle,
// a zero, nothing done. A canvas is also refused outside its drawable call.

#include "../../Orbwick/host/ActorWrappers.h"
#include "../../Orbwick/host/CVarManagerWrapper.h"
#include "../../Orbwick/host/CVarWrapper.h"
#include "../../Orbwick/host/CanvasWrapper.h"
#include "../../Orbwick/host/Clock.h"
#include "../../Orbwick/host/GameWrapper.h"
#include "Host.h"
#include "../base/Numbers.h"

using testbed::ActorKind;
using testbed::Host;
using testbed::HostOp;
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

// The variables' lock, held for the rest of the scope: both sides read and write them. While
// no thread is on the UI side (no UI thread, no UI frame) only the game side runs, and the
// lock is left alone.
struct VariablesHeld {
    VariablesHeld() : host(testbed::NoThreadOnUiSide() ? nullptr : Host::Current()) {
        if (host) host->variables().lock().lock();
    }
    ~VariablesHeld() {
        if (host) host->variables().lock().unlock();
    }
    VariablesHeld(const VariablesHeld&) = delete;
    VariablesHeld& operator=(const VariablesHeld&) = delete;
    Host* host;
};

const testbed::Actor* ActorAt(uintptr_t address) {
    Host* host = Host::Current();
    return host ? host->world().Find(address) : nullptr;
}

// True when the calling side may make `op` (or there is no host to ask); a refused call
// is recorded against `plugin`, or the plug-in whose code is running.
bool OnItsSide(HostOp op, const PluginContext* plugin = nullptr) {
    if (testbed::NoThreadOnUiSide()) return true;  // everything runs on the game side now
    Host* host = Host::Current();
    return !host || host->AllowCall(op, plugin);
}

// A handle from an address names a world object, which only the game side may look up.
// A null address looks nothing up.
uintptr_t AddressIfKind(uintptr_t address, ActorKind kind, HostOp op) {
    Host* host = Host::Current();
    if (!host || address == 0 || !host->AllowCall(op)) return 0;
    return host->world().Find(address, kind) ? address : 0;
}

// The host behind a canvas when it may be drawn on without asking the calling thread:
// inside a drawable call, with no thread on the UI side. No call in here, so the canvas
// calls' common path keeps its arguments in registers.
Host* DrawingHost(uintptr_t address) {
    Host* host = Host::Current();
    return host && host->canvasAddress() == address && testbed::NoThreadOnUiSide() && host->Drawing() ? host : nullptr;
}

// Every other case: the calling thread is asked, and a broken rule is recorded.
Host* CanvasHostAsked(uintptr_t address, HostOp op) {
    Host* host = Host::Current();
    if (!host || host->canvasAddress() != address) return nullptr;
    return host->AllowCanvasCall(op) ? host : nullptr;
}

[[gnu::noinline]] void SetColorAsked(uintptr_t address, LinearColor color) {
    if (Host* host = CanvasHostAsked(address, HostOp::SetColor)) host->journal().AddSetColor(color);
}

// A projection made on the host's camera, and recorded.
Vector2F ProjectOn(Host& host, Vector world) {
    const Vector2F out = host.camera().Project(world);
    host.journal().AddProjection(world, out);
    return out;
}

[[gnu::noinline]] Vector2F ProjectAsked(uintptr_t address, Vector world) {
    Host* host = CanvasHostAsked(address, HostOp::ProjectF);
    return host ? ProjectOn(*host, world) : Vector2F{};
}

[[gnu::noinline]] void DrawLineAsked(uintptr_t address, Vector2F start, Vector2F end, float width) {
    if (Host* host = CanvasHostAsked(address, HostOp::DrawLine)) host->journal().AddLine(start, end, width);
}

void LogCall(const char* operation, std::string_view name = {}) {
    if (Host* host = Host::Current()) host->journal().AddCall(operation, name);
}

}  // namespace

// --- clock ------------------------------------------------------------------------------

#if !defined(ORBWICK_OWN_CLOCK)
int64_t MonotonicNow() {
    if (!OnItsSide(HostOp::MonotonicNow)) return 0;
    Host* host = Host::Current();
    return host ? host->clock().Now() : 0;
}
#endif

// --- actors -----------------------------------------------------------------------------

bool ActorWrapper::IsNull() const {
    return !OnItsSide(HostOp::ActorIsNull) || ActorAt(memory_address) == nullptr;
}

Vector ActorWrapper::GetLocation() const {
    if (!OnItsSide(HostOp::GetLocation)) return {};
    const testbed::Actor* actor = ActorAt(memory_address);
    LogCall("GetLocation");
    return actor ? actor->location : Vector{};
}

BallWrapper::BallWrapper(uintptr_t address)
    : ActorWrapper(AddressIfKind(address, ActorKind::Ball, HostOp::BallFromAddress)) {}

CarWrapper::CarWrapper(uintptr_t address)
    : ActorWrapper(AddressIfKind(address, ActorKind::Car, HostOp::CarFromAddress)) {}

uint32_t CarWrapper::HasFlip() const {
    if (!OnItsSide(HostOp::HasFlip)) return 0;
    const testbed::Actor* actor = ActorAt(memory_address);
    LogCall("HasFlip");
    return actor && actor->hasFlip ? 1u : 0u;
}

bool CarWrapper::AnyWheelTouchingGround() const {
    if (!OnItsSide(HostOp::AnyWheelTouchingGround)) return false;
    const testbed::Actor* actor = ActorAt(memory_address);
    LogCall("AnyWheelTouchingGround");
    return actor && actor->wheelsOnGround;
}

ServerWrapper::ServerWrapper(uintptr_t address)
    : ActorWrapper(AddressIfKind(address, ActorKind::Server, HostOp::ServerFromAddress)) {}

BallWrapper ServerWrapper::GetBall() const {
    if (!OnItsSide(HostOp::GetBall)) return BallWrapper(0);
    LogCall("GetBall");
    if (IsNull()) return BallWrapper(0);
    return BallWrapper(Host::Current()->world().ball());
}

// --- canvas -----------------------------------------------------------------------------

void CanvasWrapper::SetColor(LinearColor color) {
    if (Host* host = DrawingHost(memory_address)) return host->journal().AddSetColor(color);
    SetColorAsked(memory_address, color);
}

Vector2F CanvasWrapper::ProjectF(Vector world) {
    Host* host = DrawingHost(memory_address);
    return host ? ProjectOn(*host, world) : ProjectAsked(memory_address, world);
}

void CanvasWrapper::DrawLine(Vector2F start, Vector2F end, float width) {
    if (Host* host = DrawingHost(memory_address)) return host->journal().AddLine(start, end, width);
    DrawLineAsked(memory_address, start, end, width);
}

// --- variables --------------------------------------------------------------------------

bool CVarWrapper::IsNull() const {
    if (!OnItsSide(HostOp::CVarIsNull)) return true;
    const VariablesHeld held;
    return VariableAt(memory_address) == nullptr;
}

bool CVarWrapper::getBoolValue() const { return getIntValue() != 0; }

int CVarWrapper::getIntValue() const {
    if (!OnItsSide(HostOp::GetValue)) return 0;
    const VariablesHeld held;
    const Variable* v = VariableAt(memory_address);
    if (!v || v->kind != testbed::VariableKind::Number) return 0;
    return testbed::SaturatingInt(v->number);
}

float CVarWrapper::getFloatValue() const {
    if (!OnItsSide(HostOp::GetValue)) return 0.0f;
    const VariablesHeld held;
    const Variable* v = VariableAt(memory_address);
    if (!v || v->kind != testbed::VariableKind::Number) return 0.0f;
    return v->number;
}

LinearColor CVarWrapper::getColorValue() const {
    if (!OnItsSide(HostOp::GetValue)) return {};
    const VariablesHeld held;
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
    if (!OnItsSide(HostOp::SetValue)) return;
    const VariablesHeld held;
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
    if (!plugin || !OnItsSide(HostOp::RegisterCvar, plugin)) return CVarWrapper(0);
    LogCall("registerCvar", name);
    const VariablesHeld held;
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
    if (!plugin || !OnItsSide(HostOp::RegisterNotifier, plugin)) return;
    LogCall("registerNotifier", name);
    plugin->host->RegisterCommand(*plugin, name, std::move(callback), description, permissions);
}

CVarWrapper CVarManagerWrapper::getCvar(std::string_view name) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin || !OnItsSide(HostOp::GetCvar, plugin)) return CVarWrapper(0);
    LogCall("getCvar", name);
    const VariablesHeld held;
    return CVarWrapper(reinterpret_cast<uintptr_t>(plugin->host->variables().Find(name)));
}

void CVarManagerWrapper::executeCommand(std::string_view command, bool /*log*/) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin || !OnItsSide(HostOp::ExecuteCommand, plugin)) return;
    LogCall("executeCommand", command);
    plugin->host->ExecuteConsoleLine(command);
}

// --- game -----------------------------------------------------------------------------------

bool GameWrapper::IsInGame() {
    PluginContext* plugin = PluginAt(memory_address);
    if (!OnItsSide(HostOp::IsInGame, plugin)) return false;
    LogCall("IsInGame");
    return plugin && plugin->host->world().state() != testbed::GameState::MainMenu;
}

bool GameWrapper::IsInOnlineGame() {
    PluginContext* plugin = PluginAt(memory_address);
    if (!OnItsSide(HostOp::IsInOnlineGame, plugin)) return false;
    LogCall("IsInOnlineGame");
    return plugin && plugin->host->world().state() == testbed::GameState::OnlineGame;
}

ServerWrapper GameWrapper::GetGameEventAsServer() {
    PluginContext* plugin = PluginAt(memory_address);
    if (!OnItsSide(HostOp::GetGameEventAsServer, plugin)) return ServerWrapper(0);
    LogCall("GetGameEventAsServer");
    return ServerWrapper(plugin ? plugin->host->world().server() : 0);
}

CarWrapper GameWrapper::GetLocalCar() {
    PluginContext* plugin = PluginAt(memory_address);
    if (!OnItsSide(HostOp::GetLocalCar, plugin)) return CarWrapper(0);
    LogCall("GetLocalCar");
    return CarWrapper(plugin ? plugin->host->world().localCar() : 0);
}

void GameWrapper::RegisterDrawable(std::function<void(CanvasWrapper)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin || !OnItsSide(HostOp::RegisterDrawable, plugin)) return;
    LogCall("RegisterDrawable");
    plugin->host->RegisterDrawable(*plugin, std::move(callback));
}

void GameWrapper::HookEvent(std::string_view eventName, std::function<void(std::string)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin || !OnItsSide(HostOp::HookEvent, plugin)) return;
    LogCall("HookEvent", eventName);
    plugin->host->RegisterHook(*plugin, eventName, std::move(callback));
}

void GameWrapper::HookEventWithCallerPostRaw(
    std::string_view eventName, std::function<void(uintptr_t, void*, std::string)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin || !OnItsSide(HostOp::HookEventWithCallerPost, plugin)) return;
    LogCall("HookEventWithCallerPost", eventName);
    plugin->host->RegisterHookWithCaller(*plugin, eventName, std::move(callback));
}

void GameWrapper::Execute(std::function<void(GameWrapper*)> callback) {
    PluginContext* plugin = PluginAt(memory_address);
    if (!plugin || !OnItsSide(HostOp::Execute, plugin)) return;
    LogCall("Execute");
    plugin->host->QueueExecute(*plugin, std::move(callback));
}
