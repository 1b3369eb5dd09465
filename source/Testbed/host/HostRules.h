// The host's two sides: which side may make each host operation, which side the calling
// thread is on now, and the record of a call made from the wrong side or with a dead handle.
//
// A real host runs a plug-in on two sides. The game side runs the hooks, the drawables and
// the work handed to GameWrapper::Execute; the UI side draws the settings page. The world,
// the canvas, the hooks and the drawables belong to the game side: touched from the UI
// side they race the game and crash a real host. The variable manager and Execute (the
// hand-over from UI to game) may be called from either side. The table below is the one
// place this is declared; every wrapper asks it before doing anything.
//
// Which side a thread is on is kept per thread. A thread starts on the game side: loading
// (onLoad, onUnload), console lines and script commands run where the game runs. The host
// moves to the UI side around RenderSettings (and for the whole life of a UI thread).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/HostApi.h"

namespace testbed {

// The side a thread is on.
enum class ThreadSide : uint8_t {
    Game,  // the game tick: hooks, drawables, Execute work; also loading and the console
    Ui,    // a UI frame: the settings page
};

// Where an operation may be called from: the game side only, or either side.
enum class CallableFrom : uint8_t { GameOnly, Either };

// Every host operation a plug-in can call, in the order of kHostOperations.
enum class HostOp : uint8_t {
    // the world: game state, actors and the handles built from addresses
    IsInGame,
    IsInOnlineGame,
    GetGameEventAsServer,
    GetLocalCar,
    ActorIsNull,
    GetLocation,
    BallFromAddress,
    CarFromAddress,
    ServerFromAddress,
    HasFlip,
    AnyWheelTouchingGround,
    GetBall,
    // the canvas
    SetColor,
    ProjectF,
    DrawLine,
    // hooks and drawables
    RegisterDrawable,
    HookEvent,
    HookEventWithCallerPost,
    // the variable manager
    RegisterCvar,
    RegisterNotifier,
    GetCvar,
    ExecuteCommand,
    CVarIsNull,
    GetValue,
    SetValue,
    // the hand-over to the game side
    Execute,
    // the platform clock
    MonotonicNow,
};

struct HostOperation {
    HostOp op;
    const char* name;   // as a plug-in's source writes it
    const char* group;  // what it belongs to
    CallableFrom callableFrom;
};

// The one table of host operations and the sides they may be called from. docs/testbed.md
// holds it as SideTable() prints it (a unit test keeps the two the same).
inline constexpr std::array kHostOperations{
    HostOperation{HostOp::IsInGame, "GameWrapper::IsInGame", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::IsInOnlineGame, "GameWrapper::IsInOnlineGame", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::GetGameEventAsServer, "GameWrapper::GetGameEventAsServer", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::GetLocalCar, "GameWrapper::GetLocalCar", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::ActorIsNull, "ActorWrapper::IsNull", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::GetLocation, "ActorWrapper::GetLocation", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::BallFromAddress, "BallWrapper(address)", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::CarFromAddress, "CarWrapper(address)", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::ServerFromAddress, "ServerWrapper(address)", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::HasFlip, "CarWrapper::HasFlip", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::AnyWheelTouchingGround, "CarWrapper::AnyWheelTouchingGround", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::GetBall, "ServerWrapper::GetBall", "world", CallableFrom::GameOnly},
    HostOperation{HostOp::SetColor, "CanvasWrapper::SetColor", "canvas", CallableFrom::GameOnly},
    HostOperation{HostOp::ProjectF, "CanvasWrapper::ProjectF", "canvas", CallableFrom::GameOnly},
    HostOperation{HostOp::DrawLine, "CanvasWrapper::DrawLine", "canvas", CallableFrom::GameOnly},
    HostOperation{HostOp::RegisterDrawable, "GameWrapper::RegisterDrawable", "drawables", CallableFrom::GameOnly},
    HostOperation{HostOp::HookEvent, "GameWrapper::HookEvent", "hooks", CallableFrom::GameOnly},
    HostOperation{HostOp::HookEventWithCallerPost, "GameWrapper::HookEventWithCallerPost", "hooks", CallableFrom::GameOnly},
    HostOperation{HostOp::RegisterCvar, "CVarManagerWrapper::registerCvar", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::RegisterNotifier, "CVarManagerWrapper::registerNotifier", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::GetCvar, "CVarManagerWrapper::getCvar", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::ExecuteCommand, "CVarManagerWrapper::executeCommand", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::CVarIsNull, "CVarWrapper::IsNull", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::GetValue, "CVarWrapper::get...Value", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::SetValue, "CVarWrapper::setValue", "variable manager", CallableFrom::Either},
    HostOperation{HostOp::Execute, "GameWrapper::Execute", "hand-over", CallableFrom::Either},
    HostOperation{HostOp::MonotonicNow, "MonotonicNow", "clock", CallableFrom::Either},
};

// The table is indexed by the enum: each row must sit at its operation's place.
constexpr bool TableFollowsEnum() {
    for (size_t i = 0; i < kHostOperations.size(); ++i)
        if (size_t(kHostOperations[i].op) != i) return false;
    return true;
}
static_assert(TableFollowsEnum(), "kHostOperations must list the operations in HostOp order");
static_assert(kHostOperations.size() == size_t(HostOp::MonotonicNow) + 1, "every HostOp needs a row");

constexpr const HostOperation& OperationOf(HostOp op) { return kHostOperations[size_t(op)]; }
constexpr bool AllowedOn(HostOp op, ThreadSide side) {
    return OperationOf(op).callableFrom == CallableFrom::Either || side == ThreadSide::Game;
}
constexpr std::string_view SideName(ThreadSide side) { return side == ThreadSide::Game ? "game" : "ui"; }

// The table as text, one operation a line, for the documentation.
HOST_API std::string SideTable();

// --- the calling thread ------------------------------------------------------------------

// The side the calling thread is on now.
HOST_API ThreadSide CurrentSide();
// The plug-in whose code the host is running on this thread (its host id), or 0.
HOST_API int CurrentCaller();
// True while the calling thread is inside a drawable call: the only time a canvas is valid.
HOST_API bool InDrawableCall();

// Scopes now putting a thread on the UI side, over all threads (a UI thread holds one for
// its whole life). Kept by SideScope; read through NoThreadOnUiSide.
HOST_API extern std::atomic<int> g_uiSideScopes;

// True while no thread is on the UI side: every call is then a game-side call, and the host
// skips asking the calling thread. A load, cheap enough for every canvas call.
inline bool NoThreadOnUiSide() { return g_uiSideScopes.load(std::memory_order_acquire) == 0; }

// Puts the calling thread on a side, running a plug-in's code, until the scope ends.
class HOST_API SideScope {
public:
    // `pluginId` 0 keeps the plug-in the thread was running.
    explicit SideScope(ThreadSide side, int pluginId = 0);
    ~SideScope();
    SideScope(const SideScope&) = delete;
    SideScope& operator=(const SideScope&) = delete;

private:
    ThreadSide side_;
    int plugin_;
};

// Marks the calling thread as inside one drawable call (of `pluginId`) until the scope ends.
class HOST_API DrawableScope {
public:
    explicit DrawableScope(int pluginId);
    ~DrawableScope();
    DrawableScope(const DrawableScope&) = delete;
    DrawableScope& operator=(const DrawableScope&) = delete;

private:
    SideScope side_;
    bool wasDrawing_;
};

// --- violations ----------------------------------------------------------------------------

// A host call refused because the plug-in broke one of the host's rules.
struct Violation {
    enum class Kind : uint8_t {
        Side,    // a game-side operation called from the UI side
        Handle,  // a canvas used outside the drawable call it was handed to
    };
    Kind kind = Kind::Side;
    HostOp op = HostOp::IsInGame;
    ThreadSide side = ThreadSide::Game;
    int pluginId = 0;
    std::string plugin;  // the plug-in's name, or "" when no plug-in's code was running
};

constexpr std::string_view ViolationKindName(Violation::Kind kind) {
    return kind == Violation::Kind::Side ? "side" : "handle";
}
// One clear sentence: who called what, from where, why it is wrong, and what the host did.
HOST_API std::string ViolationMessage(const Violation& violation);
// One line for each different violation, in the order first seen, with how often it
// happened: "3 times: 'Name' called ...".
HOST_API std::vector<std::string> SummarizeViolations(const std::vector<Violation>& violations);

}  // namespace testbed
