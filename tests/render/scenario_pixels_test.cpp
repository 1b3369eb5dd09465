// Pictures of script runs: what the plug-in drew shows in its colours where the canvas
// put it, the settings page sits where the testbed placed it, and a script renders the
// same frames every time. Colours are ones no scene element has.
#include <imgui.h>
#include <stb_image.h>
#include <unistd.h>
#include <webp/decode.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Testbed/app/FrameCapture.h"
#include "Testbed/ui/SessionWithPage.h"
#include "Testbed/script/ScriptRun.h"
#include "Testbed/render/HeadlessTarget.h"
#include "Testbed/render/Renderer.h"
#include "Testbed/render/WorldScene.h"
#include "Testbed/ui/PageCommands.h"
#include "TestWorld.h"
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
            testbed::Host& host = s.host();
            renderer->Draw(testbed::SceneOf(host.world(), host.camera(), host.journal().entries()), page->DrawData(),
                           *target);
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

// A script that changes the screen size: every picture has the size of its frame, and the
// animation keeps the first frame's size with the later frames fitted into it.
TEST(ScriptPicturesOfAnotherSize, FollowTheScriptsScreenSize) {
    const auto folder = std::filesystem::temp_directory_path() / ("orbwick-sizes-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        testbed::ui::SessionWithPage assembled(testworld::Options());
        testbed::Session& session = assembled.session();
        auto script = assembled.Parse(
            "plugin load Orbwick\ngame offline\ncamera size 640 480\nball place 0 0 300\nframes 2\n"
            "camera size 800 450\nframes 2\n");
        ASSERT_TRUE(script);
        testbed::CaptureOptions options;
        options.folder = folder;
        options.plannedFrames = int(*script->PlannedFrames());
        auto capture = testbed::FrameCapture::Open(options, 1280, 720);
        ASSERT_TRUE(capture) << capture.refusal().Message();
        session.AddFrameObserver([&](testbed::Session& s) {
            if (auto refused = (*capture)->Capture(s, nullptr)) s.FailFrame(*refused);
        });
        ASSERT_FALSE(testbed::RunToEnd(*script, session));
        const auto written = (*capture)->Finish();
        ASSERT_TRUE(written) << written.refusal().Message();
    }
    const struct {
        const char* file;
        int width, height;
    } pictures[] = {{"frames/frame-00001.png", 640, 480}, {"frames/frame-00004.png", 800, 450},
                    {"animation.webp", 640, 480}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        int w = 0, h = 0;
        const auto path = folder / p.file;
        ASSERT_TRUE(std::filesystem::exists(path));
        if (path.extension() == ".png") {
            int n = 0;
            ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &n));
        } else {
            std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
            std::FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_TRUE(file);
            ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
            ASSERT_TRUE(WebPGetInfo(bytes.data(), bytes.size(), &w, &h));
        }
        EXPECT_EQ(w, p.width);
        EXPECT_EQ(h, p.height);
    }
    std::filesystem::remove_all(folder);
}

// The program's own picture run, whole: a script that opens the settings page (so the UI's
// drawing is started on the headless context) renders, writes its pictures and exits 0. Under
// the sanitizer build this is where a part of the render path left running at exit shows.
TEST(ProgramPictures, RunWithTheSettingsPageWritesEveryPictureAndExitsZero) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "program-pictures";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "page.script";
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs("plugin load Orbwick\ngame offline\nball place 0 0 93\nframes 2\npage open\n"
               "page set Distance 15\nframes 2\npage close\nframes 1\n", file);
    std::fclose(file);
    const std::string command = std::string(TESTBED_PROGRAM) + " --plugins " + ORBWICK_PLUGIN_DIR + " " +
                                script.string() + " --render " + (folder / "out").string() + " >" +
                                (folder / "said.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream said(folder / "said.txt");
    const std::string output((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    for (const char* picture : {"settings-page.png", "contact-sheet.png", "animation.webp", "frames/frame-00001.png"})
        EXPECT_TRUE(std::filesystem::exists(folder / "out" / picture)) << picture << "\n" << output;
    std::filesystem::remove_all(folder);
}

// Pictures that cannot be written, whatever the cause (a folder that cannot be made, a folder
// standing where a file goes, a full device): the run stops at the first one with exit status
// 2 and a line naming the file. A frame's picture refuses the script line that ran the frame,
// and no later frame is drawn.
TEST(ProgramPictures, OutputsThatCannotBeWrittenStopTheRunWithStatusTwo) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(::testing::TempDir()) / "unwritable-pictures";
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path script = base / "run.script", out = base / "out";
    std::ofstream(script) << "game offline\nball place 0 0 93\nframes 3\n";
    std::ofstream(base / "a-file") << "not a folder\n";
    const std::string line3 = script.string() + ":3: ";
    const struct {
        const char* label;
        fs::path renderDir;
        const char* inTheWay;     // made before the run, under the render folder ("" for nothing)
        bool fullDevice;          // as a link to /dev/full, else as a folder
        std::string said;         // the whole line on standard error
        const char* notWritten;   // a picture the run must not have reached ("" for none)
    } cases[] = {
        {"render folder inside a file", base / "a-file" / "out", "", false,
         "testbed: cannot render: cannot create '" + (base / "a-file" / "out" / "frames").string() +
             "': Not a directory",
         ""},
        {"frame where a folder stands", out, "frames/frame-00002.png", false,
         line3 + "cannot write PNG '" + (out / "frames/frame-00002.png").string() + "': Is a directory",
         "frames/frame-00003.png"},
        {"frame on a full device", out, "frames/frame-00001.png", true,
         line3 + "cannot write PNG '" + (out / "frames/frame-00001.png").string() + "': No space left on device",
         "frames/frame-00002.png"},
        {"contact sheet on a full device", out, "contact-sheet.png", true,
         "testbed: rendering failed: cannot write PNG '" + (out / "contact-sheet.png").string() +
             "': No space left on device",
         ""},
        {"animation where a folder stands", out, "animation.webp", false,
         "testbed: rendering failed: cannot write WebP animation '" + (out / "animation.webp").string() +
             "': Is a directory",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        if (*c.inTheWay) {
            const fs::path path = c.renderDir / c.inTheWay;
            fs::create_directories(c.fullDevice ? path.parent_path() : path);
            if (c.fullDevice) fs::create_symlink("/dev/full", path);
        }
        const fs::path said = base / "said.txt";
        const std::string command = std::string(TESTBED_PROGRAM) + " " + script.string() + " --render " +
                                    c.renderDir.string() + " 2>" + said.string();
        const int status = std::system(command.c_str());
        std::ifstream in(said);
        const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), 2) << output;
        EXPECT_NE(output.find(c.said + "\n"), std::string::npos) << output;
        if (*c.notWritten) {
            EXPECT_FALSE(fs::exists(c.renderDir / c.notWritten)) << c.notWritten;
        }
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace e2e
