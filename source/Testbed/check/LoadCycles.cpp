// Repeated loads and unloads of one library, with the heap measured across them.
#include "LoadCycles.h"

#include "../host/FrameStep.h"
#include "../loader/Lifecycle.h"
#include "CheckCatalog.h"
#include "CheckScene.h"
#include "HeapInUse.h"

namespace testbed {

namespace {

// Rounds up, so growth of a few bytes never reads as zero: 1 byte gives 1 KiB, 4097 bytes give 5
// KiB, and only 0 gives 0 KiB.
std::string KiB(size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; }

}  // namespace

// Runs the cycles one after another on a single host and stops at the first fault or failed step;
// the heap is judged only once every cycle has gone through.
void CheckLoadCycles(const ModuleFactory& modules, const std::string& path, const ValidatorOptions& options,
                     CheckList& checks) {
    checks.Begin("cycles");
    const int cycles = options.level >= kTopLevel ? 100 : 10;
    // 1 of 10 cycles or 10 of 100. It must be at least 1, as the loop counts from 1 and takes the
    // first heap figure when it reaches this number.
    const int warmUp = cycles / 10;
    // A host of its own, as a fresh process would have; the lifecycle's load was the first.
    Host host;
    host.SetConsoleSink([](const std::string&) {});
    host.clock().SetVirtual(kDefaultClockStartNs);
    std::optional<size_t> heapAfterWarmUp;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const std::string where = "cycle " + std::to_string(cycle) + " of " + std::to_string(cycles) +
                                  " (load " + std::to_string(cycle + 1) + " of the library in this process)";
        // Each cycle's steps go to a list of their own; only their progress is passed on, prefixed
        // with the cycle, so "cycles" stays the one result in the caller's list.
        CheckList steps;
        steps.SetProgressObserver([&](const std::string& check, const std::string& call) {
            checks.Calling(where + ": " + (call.empty() ? check : call));
        });
        auto loaded = LoadPlugin(host, modules(), path, steps);
        if (loaded) {
            StageCheckScene(host);
            host.journal().Clear();  // the host's own record of the frame, not the plug-in's heap
            steps.Calling("a frame (the ball-hit hook, the drawables)");
            RunFrameStep(host, kDefaultFrameStepNs);
            host.world().SetState(GameState::MainMenu);
            UnloadPlugin(host, std::move(*loaded), steps);
        }
        // Asked before the steps, so that a fault's own message is reported ahead of any step that
        // failed in the same cycle.
        if (const std::optional<PluginFault> fault = host.TakeFault()) {
            checks.Fail("cycles", where + ": " + fault->Message());
            return;
        }
        if (const CheckResult* failed = steps.firstFailure()) {
            checks.Fail("cycles", where + ": " + failed->name + ": " + failed->detail);
            return;
        }
        // Taken after the unload, as the final figure is, so both compare the heap with the
        // library unloaded.
        if (cycle == warmUp) heapAfterWarmUp = HeapInUse();
    }
    const std::optional<size_t> heapAtEnd = HeapInUse();
    std::string heap = "the heap in use is not known here";
    if (heapAfterWarmUp && heapAtEnd) {
        // 9 cycles of 10 give a bound of 36 KiB, 90 of 100 give 360 KiB. The total is compared, so
        // a single cycle may exceed its share.
        const size_t measured = size_t(cycles - warmUp);
        const size_t bound = kHeapGrowthPerCycle * measured;
        // The sizes are unsigned: a heap that shrank counts as no growth instead of wrapping to a
        // huge number.
        const size_t grown = *heapAtEnd > *heapAfterWarmUp ? *heapAtEnd - *heapAfterWarmUp : 0;
        if (grown > bound) {
            checks.Fail("cycles", "the heap in use grew by " + KiB(grown) + " over cycles " + std::to_string(warmUp + 1) +
                                      " to " + std::to_string(cycles) + " (about " + KiB(grown / measured) +
                                      " a cycle; at most " + KiB(kHeapGrowthPerCycle) +
                                      " a cycle is allowed): the plug-in leaks on every load and unload");
            return;
        }
        heap = "the heap in use grew by " + KiB(grown) + " over cycles " + std::to_string(warmUp + 1) + " to " +
               std::to_string(cycles) + " (at most " + KiB(bound) + " allowed)";
    }
    checks.Pass("cycles", std::to_string(cycles) + " loads and unloads, each with a frame: the library left memory "
                                                   "and no host handle was held each time; " + heap);
}

}  // namespace testbed
