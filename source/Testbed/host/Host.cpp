// The testbed's host: console, world, canvas, clock and plug-in registrations.
#include "Host.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <stdexcept>

#include "ConsoleLine.h"

namespace testbed {

Host* Host::current_ = nullptr;

namespace {
// Gives RegistrationsOf something to return by reference for an id that has no list.
const std::vector<Registration> kNoRegistrations;
}  // namespace

std::string_view RegistrationKindName(Registration::Kind kind) {
    switch (kind) {
        case Registration::Kind::Variable: return "variable";
        case Registration::Kind::Command: return "command";
        case Registration::Kind::Drawable: return "drawable";
        case Registration::Kind::Hook: return "hook";
        case Registration::Kind::HookWithCallerPost: return "hook-post";
    }
    return "?";
}

// In virtual mode this is the stored reading, so time stands still between changes to it;
// otherwise it is the steady clock's count in nanoseconds, which has no relation to the time of
// day.
int64_t Clock::Now() const {
    if (virtual_) return now_;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Host::Host() {
    // Thrown before `current_` is touched, and the destructor does not run for an object whose
    // constructor threw, so the first host stays current.
    if (current_) throw std::logic_error("only one testbed host may exist at a time");
    current_ = this;
    consoleSink_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

Host::~Host() {
    // Callbacks may belong to libraries that are still loaded; drop them first.
    queue_.clear();
    hooks_.Clear();
    drawables_.Clear();
    commands_.Clear();
    // Cleared after the callbacks are gone, so code run by their destruction can still reach the
    // host through Current().
    current_ = nullptr;
}

// --- plug-ins ---------------------------------------------------------------------------

PluginContext& Host::AddPlugin(std::string_view name) {
    auto plugin = std::make_unique<PluginContext>();
    plugin->id = nextPluginId_++;
    plugin->name.assign(name);
    plugin->host = this;
    // The record's address is its identity for the handles. It lives on the heap behind a
    // unique_ptr, so it stays put when `plugins_` grows and moves its elements.
    const auto address = reinterpret_cast<uintptr_t>(plugin.get());
    plugin->cvarManager = std::make_shared<CVarManagerWrapper>(address);
    plugin->gameWrapper = std::make_shared<GameWrapper>(address);
    // Creates the empty list, so a plug-in that registers nothing still has an entry of its own.
    registrations_[plugin->id];
    plugins_.push_back(std::move(plugin));
    return *plugins_.back();
}

PluginContext* Host::FindPlugin(int id) {
    for (auto& plugin : plugins_)
        if (plugin->id == id) return plugin.get();
    return nullptr;
}

// The address is only compared, never followed, so one that names no record gives null instead of
// a read of freed memory. A closed record gives null as well.
PluginContext* Host::PluginAtAddress(uintptr_t address) {
    for (auto& plugin : plugins_)
        if (reinterpret_cast<uintptr_t>(plugin.get()) == address) return plugin->active ? plugin.get() : nullptr;
    return nullptr;
}

void Host::ForgetPlugin(int pluginId) {
    // Freeing a record whose handles are still held would let a later record take the same
    // address, and the old handles would then resolve to the wrong plug-in.
    if (HandleReferencesHeldBy(pluginId) > 0) return;
    registrations_.erase(pluginId);
    // Only a closed record goes, so RetirePlugin has to come before this call.
    std::erase_if(plugins_, [&](const auto& p) { return p->id == pluginId && !p->active; });
}

// Drops what the host could still call. The list in `registrations_` is left alone and can still
// be read through RegistrationsOf until ForgetPlugin erases it.
void Host::RemoveRegistrations(int pluginId) {
    commands_.RemoveIf([&](const Command& c) { return c.plugin == pluginId; });
    drawables_.RemoveIf([&](const Drawable& d) { return d.plugin == pluginId; });
    hooks_.RemoveIf([&](const Hook& h) { return h.plugin == pluginId; });
    // Only the queue is shared with the UI side's thread, so only its part takes the lock.
    const LockGuard lock(queueLock_);
    std::erase_if(queue_, [&](const QueuedWork& q) { return q.plugin == pluginId; });
}

void Host::RetirePlugin(int pluginId) {
    if (PluginContext* plugin = FindPlugin(pluginId)) plugin->active = false;
}

const std::vector<Registration>& Host::RegistrationsOf(int pluginId) const {
    auto it = registrations_.find(pluginId);
    return it == registrations_.end() ? kNoRegistrations : it->second;
}

long Host::HandleReferencesHeldBy(int pluginId) const {
    // The record's own copy of each handle is taken off: use counts of 3 and 1 give 2 + 0 = 2
    // references still held.
    for (const auto& plugin : plugins_)
        if (plugin->id == pluginId)
            return (plugin->cvarManager.use_count() - 1) + (plugin->gameWrapper.use_count() - 1);
    return 0;  // forgotten: it held nothing
}

// --- console ----------------------------------------------------------------------------

void Host::Print(const std::string& line) {
    // The journal gets the line even when no sink is set.
    journal_.AddConsole(line);
    if (consoleSink_) consoleSink_(line);
}

MaybeRefused Host::ExecuteConsoleLine(std::string_view line) {
    auto refuse = [&](Refusal refusal) -> MaybeRefused {
        Print("refused: " + refusal.why);
        return refusal;
    };
    const Checked<std::vector<std::string>> words = SplitConsoleLine(line);
    // Refusals go through `refuse`, so each is printed and returned together. A blank line is
    // neither: it succeeds silently.
    if (!words) return refuse(words.refusal());
    if (words->empty()) return {};
    const std::string& name = words->front();

    // A console command run from the page reaches variables from the UI side.
    std::optional<LockGuard> variablesHeld(std::in_place, variables_.lock());
    // Variables are looked up first, so a variable hides a command of the same name.
    if (Variable* variable = variables_.Find(name)) {
        if (words->size() == 1) {
            Print(variable->name + " = " + variable->text);
            return {};
        }
        if (words->size() > 2)
            return refuse(Refuse(name, name + " takes one value, got " + std::to_string(words->size() - 1)));
        const StoreResult stored = variables_.SetFromText(*variable, (*words)[1]);
        if (!stored) return refuse(stored.refusal());
        // A store can succeed and still have something to say; that text is then printed in place
        // of the new value.
        if (!stored->empty())
            Print(variable->name + ": " + *stored);
        else
            Print(variable->name + " = " + variable->text);
        return {};
    }
    variablesHeld.reset();  // a command may read variables itself
    // The command may register or unregister commands (itself too) while it runs.
    MaybeRefused ran = Refuse(name, "unknown variable or command '" + name + "'");
    // `ran` starts as the refusal for an unknown name and is cleared on a match, so it survives
    // the round when no command bears the name.
    Registry<Command>::Round(commands_).Each([&](const Command& command) {
        if (command.name != name) return true;
        ran.reset();
        if (Faulted(command.plugin)) {
            ran = Refuse(name, "'" + name + "' belongs to a plug-in that failed");
            return false;
        }
        // It runs on the side that ran the line.
        const SideScope caller(CurrentSide(), command.plugin);
        // The callback takes its words by value, so it may change them without touching `words`,
        // which `name` refers to.
        if (!CallPlugin(command.plugin, "the command '" + name + "'", [&] { command.callback(*words); })) {
            // The line is refused with the fault itself: it is taken here, not again later.
            std::optional<PluginFault> fault = TakeFault();
            ran = Refuse(name, fault ? fault->Message() : "the command failed");
        }
        return false;
    });
    if (ran) return refuse(std::move(*ran));
    return {};
}

// --- registrations ------------------------------------------------------------------------

void Host::RegisterVariable(PluginContext& plugin, std::string_view name, VariableArguments arguments) {
    registrations_[plugin.id].push_back(
        {Registration::Kind::Variable, std::string(name), std::move(arguments)});
}

void Host::RegisterCommand(PluginContext& plugin, std::string_view name,
                           std::function<void(std::vector<std::string>)> callback,
                           std::string_view description, unsigned char permissions) {
    // A name belongs to one command at a time: a later registration replaces the earlier one, even
    // another plug-in's. The lists in `registrations_` keep both.
    commands_.RemoveIf([&](const Command& c) { return c.name == name; });
    commands_.Add({plugin.id, std::string(name), std::string(description), std::move(callback)});
    registrations_[plugin.id].push_back(
        {Registration::Kind::Command, std::string(name), {}, std::string(description), permissions});
}

void Host::RegisterDrawable(PluginContext& plugin, std::function<void(CanvasWrapper)> callback) {
    drawables_.Add({plugin.id, std::move(callback)});
    registrations_[plugin.id].push_back({Registration::Kind::Drawable, {}});
}

void Host::RegisterHook(PluginContext& plugin, std::string_view eventName,
                        std::function<void(std::string)> callback) {
    // A hook fills one of two callback slots and leaves the other empty; FireEvent tells plain
    // hooks from post-hooks by which slot is set.
    hooks_.Add({plugin.id, std::string(eventName), std::move(callback), {}});
    registrations_[plugin.id].push_back({Registration::Kind::Hook, std::string(eventName)});
}

void Host::RegisterHookWithCaller(PluginContext& plugin, std::string_view eventName,
                                  std::function<void(uintptr_t, void*, std::string)> callback) {
    hooks_.Add({plugin.id, std::string(eventName), {}, std::move(callback)});
    registrations_[plugin.id].push_back(
        {Registration::Kind::HookWithCallerPost, std::string(eventName)});
}

void Host::QueueExecute(PluginContext& plugin, std::function<void(GameWrapper*)> callback) {
    // Work is only stored here. It runs in the next RunQueuedWork, on the game side.
    const LockGuard lock(queueLock_);
    queue_.push_back({plugin.id, std::move(callback)});
}

size_t Host::queuedWork() const {
    const LockGuard lock(queueLock_);
    return queue_.size();
}

// --- the game tick --------------------------------------------------------------------------

void Host::RunQueuedWork() {
    // Work queued while this runs waits for the next tick.
    std::vector<QueuedWork> work;
    {
        const LockGuard lock(queueLock_);
        if (queue_.empty()) return;
        // The swap empties the queue under the lock and the callbacks run after it is released, so
        // they can queue more work themselves and the UI side does not wait for them.
        work.swap(queue_);
    }
    for (QueuedWork& item : work) {
        PluginContext* plugin = FindPlugin(item.plugin);
        // Asked again for each item, since an earlier one may have closed the plug-in or thrown.
        // An item passed over here is dropped: it has already left the queue.
        if (!plugin || !plugin->active || Faulted(item.plugin)) continue;
        const SideScope game(ThreadSide::Game, item.plugin);
        CallPlugin(item.plugin, "work handed to Execute", [&] { item.callback(plugin->gameWrapper.get()); });
    }
}

void Host::RenderFrame() {
    const CanvasWrapper canvas(canvasAddress());
    // A drawable registered by a drawable draws from the next frame on.
    Registry<Drawable>::Round(drawables_).Each([&](const Drawable& drawable) {
        // The test for an empty list spares the lookup in a frame where no plug-in has failed.
        if (!faultedIds_.empty() && Faulted(drawable.plugin)) return true;
        const DrawableScope drawing(drawable.plugin);
        // The count is what AllowCanvasCall relies on to tell a live canvas from a stale one.
        // CallPlugin catches whatever the drawable throws, so the decrement below is reached then
        // too.
        ++drawing_;
        CallPlugin(drawable.plugin, "a drawable", [&] { drawable.callback(canvas); });
        --drawing_;
        return true;
    });
}

// Every matching post-hook gets the same `params` pointer, so a write by one is seen by the next.
// FireBallHit passes a block on its own stack: the pointer is good only during the call, and a
// hook must copy what it wants to keep.
void Host::FireEvent(std::string_view eventName, uintptr_t caller, void* params) {
    // Plain hooks first (they run as the game function starts), post-hooks after it. One
    // round for both: a hook registered by a hook runs from the next event on.
    Registry<Hook>::Round hooks(hooks_);
    hooks.Each([&](const Hook& hook) {
        if (hook.plain && hook.eventName == eventName && !Faulted(hook.plugin)) {
            const SideScope game(ThreadSide::Game, hook.plugin);
            CallPlugin(hook.plugin, "a hook", [&] { hook.plain(std::string(eventName)); });
        }
        return true;
    });
    // A second pass, so that all plain hooks, whichever plug-in they belong to, run before the
    // first post-hook. Faulted is asked afresh: a plug-in whose plain hook just threw gets no
    // post-hook call.
    hooks.Each([&](const Hook& hook) {
        if (hook.withCaller && hook.eventName == eventName && !Faulted(hook.plugin)) {
            const SideScope game(ThreadSide::Game, hook.plugin);
            CallPlugin(hook.plugin, "a hook", [&] { hook.withCaller(caller, params, std::string(eventName)); });
        }
        return true;
    });
}

// --- the boundary of plug-in code ---------------------------------------------------------

void Host::RecordFault(int pluginId, std::string_view entryPoint) {
    PluginContext* plugin = FindPlugin(pluginId);
    // Needs the exception still under way, so it must run inside a catch block. Without a record
    // the plug-in is named by its id, as in "plug-in 7".
    faults_.push_back(CurrentExceptionAsFault(plugin ? plugin->name : "plug-in " + std::to_string(pluginId),
                                              std::string(entryPoint)));
    // The id is kept once, however many faults the plug-in adds to `faults_`.
    if (!Faulted(pluginId)) faultedIds_.push_back(pluginId);
}

// Hands out faults oldest first and removes each. The id stays in `faultedIds_`, so taking a fault
// does not let the plug-in be called again.
std::optional<PluginFault> Host::TakeFault() {
    if (faults_.empty()) return std::nullopt;
    PluginFault first = std::move(faults_.front());
    faults_.erase(faults_.begin());
    return first;
}

bool Host::Faulted(int pluginId) const {
    for (int id : faultedIds_)
        if (id == pluginId) return true;
    return false;
}

// --- the host's rules ---------------------------------------------------------------------

bool Host::AllowCall(HostOp op, const PluginContext* plugin) {
    // While no thread is on the UI side, every operation passes and no side rule is applied.
    if (NoThreadOnUiSide() || AllowedOn(op, CurrentSide())) return true;
    RecordViolation(Violation::Kind::Side, op, plugin ? plugin->id : CurrentCaller());
    return false;
}

// The side is checked first and ends the call on refusal, so one canvas call records at most one
// violation: of kind Side for the wrong side, of kind Handle outside a drawable.
bool Host::AllowCanvasCall(HostOp op) {
    if (!AllowCall(op)) return false;
    if (InDrawableCall()) return true;
    RecordViolation(Violation::Kind::Handle, op, CurrentCaller());
    return false;
}

void Host::RecordViolation(Violation::Kind kind, HostOp op, int pluginId) {
    Violation violation{kind, op, CurrentSide(), pluginId, {}};
    // The name is copied in, so the violation can still be read after the plug-in's record is
    // gone; it stays empty when no record matches.
    if (const PluginContext* plugin = FindPlugin(pluginId)) violation.plugin = plugin->name;
    // One lock covers both appends, so the journal and the list hold violations in the same order.
    // The move comes last because the journal reads the violation first.
    const LockGuard lock(violationsLock_);
    journal_.AddViolation(violation);
    violations_.push_back(std::move(violation));
}

std::vector<Violation> Host::Violations() const {
    const LockGuard lock(violationsLock_);
    // A copy made under the lock, so the caller can walk it while more violations are recorded.
    return violations_;
}

size_t Host::ViolationCount() const {
    const LockGuard lock(violationsLock_);
    return violations_.size();
}

size_t Host::ViolationCountOf(int pluginId) const {
    const LockGuard lock(violationsLock_);
    return size_t(std::count_if(violations_.begin(), violations_.end(),
                                [&](const Violation& v) { return v.pluginId == pluginId; }));
}

}  // namespace testbed
