// Frame tasks: nested coroutines that stop after each frame when stepped, run straight
// through when not, hand results and exceptions to their awaiter, and end where they stopped
// when dropped.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Testbed/script/FrameTask.h"

namespace {

using testbed::EndOfFrame;
using testbed::FrameTask;

// A pretend frame loop: every frame is counted, in order.
struct Frames {
    int run = 0;
    std::vector<std::string> log;

    FrameTask<> Run(int count, std::string what) {
        for (int i = 0; i < count; ++i) {
            ++run;
            log.push_back(what);
            co_await EndOfFrame{};
        }
    }
    // Two frames of its own around a child's three, and a child that runs none.
    FrameTask<int> Outer() {
        co_await Run(1, "outer");
        const int inner = co_await Inner();
        co_await Run(0, "none");
        co_await Run(1, "outer");
        co_return inner + 1;
    }
    FrameTask<int> Inner() {
        co_await Run(3, "inner");
        co_return 41;
    }
};

TEST(FrameTask, SteppedItStopsAfterEveryFrameAtAnyDepth) {
    Frames frames;
    FrameTask<int> task = frames.Outer();
    EXPECT_EQ(frames.run, 0) << "nothing runs before the first step";
    int steps = 0;
    while (!task.done()) {
        task.StepFrame();
        ++steps;
        if (!task.done()) {
            EXPECT_EQ(frames.run, steps) << "one frame per step";
        }
    }
    EXPECT_EQ(steps, 6) << "five stops after frames, then the step that ends it";
    EXPECT_EQ(frames.log, (std::vector<std::string>{"outer", "inner", "inner", "inner", "outer"}));
    EXPECT_EQ(std::move(task).RunToEnd(), 42);
}

TEST(FrameTask, RunToEndNeverStopsAndAStoppedTaskGoesOnWhereItStopped) {
    Frames straight;
    EXPECT_EQ(straight.Outer().RunToEnd(), 42);
    EXPECT_EQ(straight.run, 5);

    Frames stepped;
    FrameTask<int> task = stepped.Outer();
    task.StepFrame();
    task.StepFrame();
    ASSERT_EQ(stepped.run, 2);
    EXPECT_EQ(std::move(task).RunToEnd(), 42);
    EXPECT_EQ(stepped.log, straight.log);
}

TEST(FrameTask, AnExceptionReachesTheAwaiterOrTheCaller) {
    Frames frames;
    auto failing = [](Frames& f) -> FrameTask<int> {
        co_await f.Run(1, "before");
        throw std::runtime_error("out of frames");
    };
    auto catching = [&failing](Frames& f) -> FrameTask<std::string> {
        try {
            co_await failing(f);
        } catch (const std::runtime_error& e) {
            co_return std::string("caught: ") + e.what();
        }
        co_return std::string("not thrown");
    };
    EXPECT_EQ(catching(frames).RunToEnd(), "caught: out of frames");

    FrameTask<int> uncaught = failing(frames);
    uncaught.StepFrame();
    EXPECT_THROW(uncaught.StepFrame(), std::runtime_error);
    EXPECT_TRUE(uncaught.done());
}

TEST(FrameTask, DroppedWhereItStoppedItRunsNothingMoreAndFreesItsLocals) {
    Frames frames;
    auto holding = [](Frames& f, std::weak_ptr<int>& seen) -> FrameTask<> {
        const auto held = std::make_shared<int>(7);
        seen = held;
        co_await f.Run(10, "held");
    };
    std::weak_ptr<int> seen;
    {
        FrameTask<> task = holding(frames, seen);
        task.StepFrame();
        task.StepFrame();
        EXPECT_FALSE(seen.expired());
    }
    EXPECT_TRUE(seen.expired()) << "the stopped coroutines were destroyed with their locals";
    EXPECT_EQ(frames.run, 2);
}

// One loop resumes every task of a chain, so a long run of awaited tasks (a script's lines)
// does not deepen the machine stack one level per task.
TEST(FrameTask, AMillionAwaitedTasksKeepTheStackFlat) {
    auto one = [](int& count) -> FrameTask<int> { co_return ++count; };
    auto many = [&one](int& count) -> FrameTask<int> {
        int last = 0;
        for (int i = 0; i < 1'000'000; ++i) last = co_await one(count);
        co_return last;
    };
    int count = 0;
    EXPECT_EQ(many(count).RunToEnd(), 1'000'000);
}

// Work that runs no frames needs no coroutine: its task is done before it starts.
TEST(FrameTask, AReadyTaskGivesItsResultAtOnce) {
    FrameTask<std::string> ready(std::string("done"));
    EXPECT_TRUE(ready.done());
    auto awaiting = [](FrameTask<std::string> inner) -> FrameTask<std::string> { co_return co_await std::move(inner) + "!"; };
    EXPECT_EQ(awaiting(std::move(ready)).RunToEnd(), "done!");
}

}  // namespace
