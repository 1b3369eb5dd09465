// Pictures of script runs: what the plug-in drew shows in its colours where the canvas
// put it, the settings page sits where the testbed placed it, and a script renders the
// same frames every time. Colours are ones no scene element has.
#include <imgui.h>

#include "Testbed/app/FrameCapture.h"
#include "Testbed/render/HeadlessTarget.h"
#include "Testbed/render/Renderer.h"
#include "Testbed/ui/PageCommands.h"
#include "e2e/Testbed.h"

namespace e2e {
namespace {

class ScriptPictures : public Testbed {
protected:
    void SetUp() override {
        Testbed::SetUp();
        pictures.clear();
        page = std::make_unique<testbed::ui::SessionPage>(*session);
        testbed::ui::AddPageCommands(language, *page);
        target = std::make_unique<testbed::HeadlessTarget>(1280, 720);
        renderer = std::make_unique<testbed::Renderer>();
        page->SetBeforeFirstUiFrame([this] {
            target->MakeCurrent();
            ImGui::SetCurrentContext(page->ui().Context());
            renderer->InitImGuiBackend();
            renderer->BeginImGuiFrame();
        });
        // After the page's own observer, so the frame's UI is ready when it is drawn.
        session->AddFrameObserver([this](testbed::Session& s) {
            target->MakeCurrent();
            renderer->Draw(testbed::SceneFromSession(s), page->DrawData(), *target);
            pictures.push_back(target->ReadPixels());
        });
    }
    void TearDown() override {
        if (renderer->ImGuiBackendReady()) {
            target->MakeCurrent();
            ImGui::SetCurrentContext(page->ui().Context());
            renderer->ShutdownImGuiBackend();
        }
        renderer.reset();
        target.reset();
        page.reset();
        Testbed::TearDown();
    }

    static bool Is(const testbed::Image& image, Vector2F at, LinearColor color) {
        const int x = int(at.X), y = int(at.Y);
        if (!image.Contains(x, y)) return false;
        const uint8_t* p = image.Pixel(x, y);
        return p[0] == color.R && p[1] == color.G && p[2] == color.B;
    }

    std::unique_ptr<testbed::ui::SessionPage> page;
    std::unique_ptr<testbed::HeadlessTarget> target;
    std::unique_ptr<testbed::Renderer> renderer;
    std::vector<testbed::Image> pictures;
};

const LinearColor kRing{255, 0, 255, 255};
const LinearColor kCorrect{0, 255, 255, 255};
const LinearColor kIncorrect{255, 128, 0, 255};
const LinearColor kReset{128, 0, 255, 255};

const char* kColours =
    "ring_color #FF00FF\ntouch_marker_correct_color #00FFFF\n"
    "touch_marker_incorrect_color #FF8000\ntouch_marker_reset_color #8000FF\n";

TEST_F(ScriptPictures, RingAndCrossesShowInTheirColoursWhereTheCanvasPutThem) {
    Run(OfflineGameWithBall("0 0 400") + kColours +
        "camera at -450 -300 700 look 0 0 380\n"
        "car place 0 0 260\ncar wheels air\ncar flip off\nframes 1\n"
        "hit 0 -92 390\n"     // on the side facing the camera, above the ring: incorrect
        "hit -92 0 340\n"     // lower, and still above the ring plane: incorrect
        "hit -60 -60 315\n"   // below the ring plane (z = 322.25): correct
        "car flip on\nframes 1");
    const testbed::Image& image = pictures.back();
    const Ring ring = RingOf(LastFrame());
    ASSERT_EQ(ring.lines.size(), 42u);
    int onRing = 0;
    for (const JournalEntry& line : ring.lines) {
        const Vector2F middle{(line.from.X + line.to.X) / 2, (line.from.Y + line.to.Y) / 2};
        onRing += Is(image, middle, kRing);
    }
    EXPECT_GE(onRing, 38) << "the ring's colour along its segments (crosses may cover a few)";
    const Vector2F ballCentre = host().camera().Project({0, 0, 400});
    EXPECT_FALSE(Is(image, ballCentre, kRing));

    const auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 4u);  // three hits and the flip reset
    std::vector<LinearColor> seen;
    for (const Cross& cross : crosses) {
        EXPECT_TRUE(Is(image, cross.screen, cross.color))
            << "cross at " << cross.screen.X << "," << cross.screen.Y;
        seen.push_back(cross.color);
    }
    // The hits, oldest first, then the flip reset found during the frame.
    EXPECT_TRUE(SameColor(seen[0], kIncorrect));
    EXPECT_TRUE(SameColor(seen[1], kIncorrect));
    EXPECT_TRUE(SameColor(seen[2], kCorrect));
    EXPECT_TRUE(SameColor(seen[3], kReset));
}

TEST_F(ScriptPictures, SettingsPageSitsWhereTheTestbedPutIt) {
    Run(OfflineGameWithBall() + "frames 1");
    const testbed::Image without = pictures.back();
    Run("page open\nframes 1");
    const testbed::Image& with = pictures.back();
    using testbed::ui::SettingsHost;
    // Inside the window, below the title bar, where the page has no widget: its background.
    const int x = int(SettingsHost::kWindowX + SettingsHost::kWindowWidth - 20);
    const int y = int(SettingsHost::kWindowY + SettingsHost::kWindowHeight - 20);
    const uint8_t* inside = with.Pixel(x, y);
    EXPECT_LT(inside[0] + inside[1] + inside[2], 3 * 40) << "the window's dark background";
    EXPECT_NE(std::vector<uint8_t>(inside, inside + 3), std::vector<uint8_t>(without.Pixel(x, y), without.Pixel(x, y) + 3));
    // Just right of the window, the scene is as it was.
    const int outside = int(SettingsHost::kWindowX + SettingsHost::kWindowWidth + 8);
    EXPECT_EQ(std::vector<uint8_t>(with.Pixel(outside, y), with.Pixel(outside, y) + 4),
              std::vector<uint8_t>(without.Pixel(outside, y), without.Pixel(outside, y) + 4));
}

TEST_F(ScriptPictures, SameScriptRendersTheSameFramesTwice) {
    const std::string script = OfflineGameWithBall("0 0 300") + kColours +
                               "car place 0 -300 17\nmotion on\nball velocity 100 0 400\nframes 5\n"
                               "hit 0 0 -90 from-ball\nframes 5\n";
    Run(script);
    const std::vector<testbed::Image> first = pictures;
    TearDown();
    SetUp();
    Run(script);
    ASSERT_EQ(pictures.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(pictures[i].rgba == first[i].rgba) << "frame " << i + 1;
}

}  // namespace
}  // namespace e2e
