// The testbed's host: one object that holds the console, the world, the canvas, the
// clock and everything plug-ins registered, and drives them one game tick at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../Orbwick/host/CVarManagerWrapper.h"
#include "../../Orbwick/host/GameWrapper.h"
#include "../../Orbwick/host/HostApi.h"
#include "BallHit.h"
#include "Camera.h"
#include "../base/Lock.h"
#include "../base/TimeSum.h"
#include "HostClock.h"
#include "HostRules.h"
#include "Journal.h"
#include "PluginFault.h"
#include "Registry.h"
#include "Variables.h"
#include "World.h"

namespace testbed {

class Host;

// The host's record of one loaded plug-in. Handles given to that plug-in hold its
// address, so everything they register is remembered as the plug-in's.
struct PluginContext {
    int id = 0;
    std::string name;
    Host* host = nullptr;
    bool active = true;
    // The host's own copies of the handles it gave the plug-in.
    std::shared_ptr<CVarManagerWrapper> cvarManager;
    std::shared_ptr<GameWrapper> gameWrapper;
};

// What a plug-in registered, in the order it did so, with the arguments it gave.
struct Registration {
    enum class Kind { Variable, Command, Drawable, Hook, HookWithCallerPost };
    Kind kind;
    std::string name;             // variable, command or event name; empty for a drawable
    VariableArguments variable{};  // Variable: the registerCvar arguments
    std::string description{};    // Command: the registerNotifier description
    unsigned char permissions = 0;  // Command: who may run it, as the plug-in asked
};

HOST_API std::string_view RegistrationKindName(Registration::Kind kind);

// Where the console's lines are shown as they are printed, one line each (a real host's
// console window). Every line is also recorded in the journal, which is what logs read.
using ConsoleSink = std::function<void(const std::string& line)>;

class HOST_API Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The one host of this process; handles built by plug-ins resolve against it. Inline:
    // every canvas call asks for it.
    static Host* Current() { return current_; }

    VariableManager& variables() { return variables_; }
    World& world() { return world_; }
    Camera& camera() { return camera_; }
    Journal& journal() { return journal_; }
    Clock& clock() { return clock_; }

    // --- plug-ins -------------------------------------------------------------------
    // A new record with fresh handles for a plug-in about to be loaded.
    PluginContext& AddPlugin(std::string_view name);
    PluginContext* FindPlugin(int id);
    // The open plug-in record a handle's address names, or nullptr.
    PluginContext* PluginAtAddress(uintptr_t address);
    // Removes everything the plug-in registered: drawables, hooks, commands and queued
    // work. Variables stay, with their values, so a reload finds the user's settings.
    void RemoveRegistrations(int pluginId);
    // Marks the record closed; its handles are kept only to count references.
    void RetirePlugin(int pluginId);
    // Drops a closed record once the plug-in holds none of its handles (a record whose
    // handles are still held stays, closed, so those handles keep reading as null).
    void ForgetPlugin(int pluginId);
    const std::vector<Registration>& RegistrationsOf(int pluginId) const;
    // References to the host's handles that the plug-in still holds (0 once it let go).
    long HandleReferencesHeldBy(int pluginId) const;

    // --- console --------------------------------------------------------------------
    void SetConsoleSink(ConsoleSink sink) { consoleSink_ = std::move(sink); }
    const ConsoleSink& consoleSink() const { return consoleSink_; }
    void Print(const std::string& line);
    // Runs one console line: "name value" sets a variable, "name" prints it, a command
    // runs with its words. A refused line is printed ("refused: " and the reason) and
    // returned; nothing is changed then.
    MaybeRefused ExecuteConsoleLine(std::string_view line);

    // --- registration entry points used by the wrappers ------------------------------
    void RegisterVariable(PluginContext& plugin, std::string_view name, VariableArguments arguments);
    void RegisterCommand(PluginContext& plugin, std::string_view name,
                         std::function<void(std::vector<std::string>)> callback,
                         std::string_view description, unsigned char permissions);
    void RegisterDrawable(PluginContext& plugin, std::function<void(CanvasWrapper)> callback);
    void RegisterHook(PluginContext& plugin, std::string_view eventName,
                      std::function<void(std::string)> callback);
    void RegisterHookWithCaller(PluginContext& plugin, std::string_view eventName,
                                std::function<void(uintptr_t, void*, std::string)> callback);
    void QueueExecute(PluginContext& plugin, std::function<void(GameWrapper*)> callback);

    // --- the host's rules -------------------------------------------------------------
    // True when the calling thread's side may make `op`. Otherwise the call is recorded as
    // a violation of `plugin` (or, without one, of the plug-in whose code is running) and
    // the caller refuses it: it returns a null handle or does nothing.
    bool AllowCall(HostOp op, const PluginContext* plugin = nullptr);
    // The same for a canvas call, which is also refused outside a drawable call: a canvas
    // is valid only while the drawable it was handed to runs.
    bool AllowCanvasCall(HostOp op);
    // True while the game tick is inside a drawable call (the canvas is valid on its thread).
    bool Drawing() const { return drawing_ > 0; }
    // Every violation so far, oldest first (those of unloaded plug-ins too).
    std::vector<Violation> Violations() const;
    size_t ViolationCount() const;
    size_t ViolationCountOf(int pluginId) const;

    // --- the boundary of plug-in code ------------------------------------------------
    // Runs `call`, which enters plug-in `pluginId`'s code. An exception that escapes it is
    // caught here: the host keeps it as the plug-in's fault (see TakeFault) and calls that
    // plug-in no more. True when the call returned normally.
    template <class Call>
    bool CallPlugin(int pluginId, std::string_view entryPoint, Call&& call) {
        try {
            call();
            return true;
        } catch (...) {
            RecordFault(pluginId, entryPoint);
            return false;
        }
    }
    // The oldest fault not taken yet, once.
    std::optional<PluginFault> TakeFault();
    bool Faulted(int pluginId) const;

    // --- the game tick ----------------------------------------------------------------
    // (A whole frame of them, in order, is RunFrameStep in FrameStep.h; a ball hit is
    // FireBallHit in BallHit.h.)
    // Runs the work queued with Execute since the last tick.
    void RunQueuedWork();
    // Calls every drawable with the canvas; canvas calls land in the journal.
    void RenderFrame();
    // Runs the hooks of the named game function: plain hooks, then post-hooks with the
    // calling object and the parameter block.
    void FireEvent(std::string_view eventName, uintptr_t caller = 0, void* params = nullptr);

    size_t queuedWork() const;
    // Everything callable that plug-ins left with the host: commands, drawables, hooks
    // and queued work.
    size_t liveCallbacks() const { return commands_.size() + drawables_.size() + hooks_.size() + queuedWork(); }
    // The canvas handed to drawables is the host's own: its camera and its journal.
    uintptr_t canvasAddress() const { return reinterpret_cast<uintptr_t>(this); }

private:
    static Host* current_;   // the one host of this process, or null
    struct Command {
        int plugin;
        std::string name;
        std::string description;
        std::function<void(std::vector<std::string>)> callback;
    };
    struct Drawable {
        int plugin;
        std::function<void(CanvasWrapper)> callback;
    };
    struct Hook {
        int plugin;
        std::string eventName;
        std::function<void(std::string)> plain;
        std::function<void(uintptr_t, void*, std::string)> withCaller;
    };
    struct QueuedWork {
        int plugin;
        std::function<void(GameWrapper*)> callback;
    };

    VariableManager variables_;
    World world_;
    Camera camera_;
    Clock clock_;
    Journal journal_{clock_};  // after the clock: it stamps every entry with the clock's reading
    ConsoleSink consoleSink_;

    std::vector<std::unique_ptr<PluginContext>> plugins_;  // loaded, and closed but still referenced
    std::map<int, std::vector<Registration>> registrations_;
    int nextPluginId_ = 1;
    // What plug-ins registered may change while the host calls it (see Registry.h).
    Registry<Command> commands_;
    Registry<Drawable> drawables_;
    Registry<Hook> hooks_;
    // Execute is the one hand-over from the UI side to the game side: the queue is locked.
    mutable Lock queueLock_;
    std::vector<QueuedWork> queue_;

    void RecordViolation(Violation::Kind kind, HostOp op, int pluginId);
    // Inside CallPlugin's catch: keeps the exception under way as the plug-in's fault.
    void RecordFault(int pluginId, std::string_view entryPoint);
    std::vector<PluginFault> faults_;   // not taken yet
    // Plug-ins an exception escaped from: the host calls them no more. The one record of it,
    // kept by id so that it outlives the plug-in's record.
    std::vector<int> faultedIds_;
    int drawing_ = 0;  // drawable calls under way on the game tick
    // Violations may be recorded from either side's thread.
    mutable Lock violationsLock_;
    std::vector<Violation> violations_;
};

}  // namespace testbed
