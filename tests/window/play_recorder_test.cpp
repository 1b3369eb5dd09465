// A play written as a script: the set-up with its plug-in paths anchored, lines in their place,
// equal frames folded.
#include <gtest/gtest.h>

#include <filesystem>

#include "Testbed/window/PlayRecorder.h"

namespace {

using testbed::PlayRecorder;

TEST(PlayRecorder, WritesTheSetUpThenLinesAndFoldedFrames) {
    PlayRecorder play;
    play.Begin("plugin load ../lib/libOrbwick.so\nplugin load Orbwick\ngame offline", "/home/me/plays");
    play.Frame(16'666'667);
    play.Frame(16'666'667);
    play.Line("controls throttle 1");
    play.Frame(16'666'667);
    play.Frame(20'000'000);
    EXPECT_EQ(play.Text(),
              "plugin load \"/home/me/lib/libOrbwick.so\"\n"  // a relative path, from the script's folder
              "plugin load Orbwick\n"                           // a name: the plug-ins' folder's
              "game offline\n"
              "# free play\n"
              "frames 2 16666667ns\n"
              "controls throttle 1\n"
              "frames 1 16666667ns\n"
              "frames 1 20000000ns\n");
    play.Begin("game offline\n", "/x");
    EXPECT_EQ(play.Text(), "game offline\n# free play\n") << "a restart begins again";
    play.Begin("world play traces/run.jsonl\nworld play /data/t.jsonl\n", "/x");
    EXPECT_EQ(play.Text(), "world play \"" + (std::filesystem::current_path() / "traces/run.jsonl").string() +
                               "\"\nworld play /data/t.jsonl\n# free play\n")
        << "a trace is read from the current folder";
}

}  // namespace
