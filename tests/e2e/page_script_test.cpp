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

// A page line is checked whole (the widget is there, of the kind the command works, the value
// is a number, a picker is open to close) before any pointer or key reaches the page; a refused
// line names its line and changes no setting.
TEST_F(PageScript, RefusedPageLinesChangeNothing) {
    struct Case {
        std::string line;
        std::string reason;  // a part of the refusal's reason
    };
    const Case cases[] = {
        {"page set \"Enable ring\" 5", "'Enable ring' is a checkbox"},
        {"page drag \"Enable ring\" 30 10 80", "'Enable ring' is a checkbox"},
        {"page click Distance", "'Distance' is a slider"},
        {"page set Distance abc", "'abc' is not a number"},
        {"page click Nothing", "no widget labelled 'Nothing'"},
        {"page set Nothing 5", "no widget labelled 'Nothing'"},
        {"page drag Nothing 5 0 10", "no widget labelled 'Nothing'"},
        {"page hover Nothing", "no widget labelled 'Nothing'"},
        {"page picker Nothing", "no colour labelled 'Nothing'"},
        {"page pick Nothing FF0000FF", "no colour labelled 'Nothing'"},
        {"page picker Distance", "no colour labelled 'Distance'"},
        {"page picker close", "no colour picker is open"},
    };
    Run(OfflineGameWithBall() + "page open");
    auto values = [this] {
        std::vector<std::string> all;
        for (const testbed::Variable* v : host().variables().All()) all.push_back(v->name + " " + v->text);
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<std::string> before = values();
        const testbed::ScriptError error = RunRefused("# a page line\n" + c.line);
        EXPECT_EQ(error.line, 2);
        EXPECT_NE(error.why.find(c.reason), std::string::npos) << error.why;
        EXPECT_EQ(values(), before);
    }
}

TEST_F(PageScript, PickGoesToTheColourItNamesWhileAnotherPickerIsOpen) {
    Run(OfflineGameWithBall() + "page open\npage picker \"Ring color\"\npage pick \"Correct hit color\" FF0000FF");
    EXPECT_EQ(host().variables().Find("touch_marker_correct_color")->text, "#FF0000");
    EXPECT_EQ(host().variables().Find("ring_color")->text, "#999999");
}

}  // namespace
}  // namespace e2e
