// The settings page worked from a script, end to end: a change made on the page reaches
// the very next game frame.
#include "Testbed.h"
#include "Testbed/ui/PageCommands.h"

namespace e2e {
namespace {

class PageScript : public Testbed {
protected:
    void SetUp() override {
        Testbed::SetUp();
        page = std::make_unique<testbed::ui::SessionPage>(*session);
        testbed::ui::AddPageCommands(language, *page);
    }
    void TearDown() override {
        page.reset();
        Testbed::TearDown();
    }
    std::unique_ptr<testbed::ui::SessionPage> page;
};

TEST_F(PageScript, DistanceTypedOnThePageMovesTheRingOnTheNextFrame) {
    Run(OfflineGameWithBall() + "page open\npage set Distance 30\nframes 1");
    EXPECT_EQ(host().variables().Find("ring_size")->text, "30");
    EXPECT_EQ(RingOf(LastFrame()).projections[0].in.Z, 30.0f);
}

TEST_F(PageScript, MarkersComeBackWhenTickedAgainBeforeTheyExpire) {
    Run(OfflineGameWithBall() + "car place 0 -500 17\nhit 0 0 0\nframes 1\npage open\n"
        "page click \"Enable hit markers\"\nframes 1");
    EXPECT_EQ(host().variables().Find("touch_marker_enabled")->text, "0");
    EXPECT_TRUE(Crosses(LastFrame()).empty());
    Run("page click \"Enable hit markers\"\nframes 1");
    EXPECT_EQ(host().variables().Find("touch_marker_enabled")->text, "1");
    EXPECT_EQ(Crosses(LastFrame()).size(), 1u);
}

}  // namespace
}  // namespace e2e
