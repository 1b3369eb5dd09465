// Follow cameras end to end: the chase and ball cameras behind a car, driven by the ticked world
// or standing still, the lines that set them and those they refuse, and the fixed camera taking
// over again.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Testbed.h"

namespace e2e {
namespace {

// The camera and the local car as a frame left them.
struct Shot {
    Vector location;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float fov = 0.0f;
    Vector car;
    testbed::Orientation carRotation;
};

// Keeps a shot of every frame the session runs from now on.
void Film(testbed::Session& session, std::vector<Shot>& shots) {
    session.AddFrameObserver([&shots](testbed::Session& s) {
        const testbed::Camera& c = s.host().camera();
        const testbed::Actor* car = s.host().world().FindCar(testbed::World::kLocalCarName);
        shots.push_back({c.location, c.yawDegrees, c.pitchDegrees, c.fovDegrees, car ? car->location : Vector{},
                         car ? car->rotation : testbed::Orientation{}});
    });
}

double Distance(Vector a, Vector b) {
    return std::sqrt(double(a.X - b.X) * (a.X - b.X) + double(a.Y - b.Y) * (a.Y - b.Y) +
                     double(a.Z - b.Z) * (a.Z - b.Z));
}

// The difference of two headings in degrees, the short way round.
double YawApart(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

bool SameCamera(const testbed::Camera& a, const testbed::Camera& b) {
    return std::memcmp(&a.location, &b.location, sizeof a.location) == 0 && a.yawDegrees == b.yawDegrees &&
           a.pitchDegrees == b.pitchDegrees && a.fovDegrees == b.fovDegrees;
}

// The local car on the floor facing +Y, driven at full throttle in a straight line.
const std::string kDriveAlongY =
    "game offline\n"
    "car place 0 0 17 90 0 0\n"
    "physics on\n"
    "controls throttle 1\n";

TEST_F(Testbed, TheChaseCameraTrailsACarDrivingAlongYAndEasesAfterIt) {
    std::vector<Shot> shots;
    Run(kDriveAlongY + "camera chase\n");
    Film(*session, shots);
    Run("frames 120\n");
    ASSERT_EQ(shots.size(), 120u);

    // From the fixed camera the first frame puts the view straight behind the car.
    const Shot& first = shots.front();
    EXPECT_LT(Distance(first.location, {first.car.X, first.car.Y - 270.0f, first.car.Z + 100.0f}), 0.05)
        << first.location.X << " " << first.location.Y << " " << first.location.Z;

    const Shot& last = shots.back();
    EXPECT_GT(last.car.Y, 1500.0f) << "the car drove along +Y";
    EXPECT_LT(last.location.Y, last.car.Y) << "the camera is behind the car";
    EXPECT_NEAR(last.location.X, last.car.X, 1.0f);
    EXPECT_NEAR(last.location.Z, last.car.Z + 100.0f, 2.0f);
    EXPECT_LT(YawApart(last.yaw, 90.0), 0.5) << last.yaw;
    EXPECT_NEAR(last.pitch, -3.0f, 1e-3f);
    EXPECT_EQ(last.fov, 110.0f);
    // Eased, not pinned to the car: while the car gathers speed the camera falls behind the rig's
    // 270 by what a tenth of a second's lag gives at about 1400 u/s, and no more.
    const double behind = last.car.Y - last.location.Y;
    EXPECT_GT(behind, 330.0);
    EXPECT_LT(behind, 450.0);

    // Smooth: after the first frame no move of the camera is larger than the largest move of the
    // car so far (an exponential follower never outruns what it follows).
    double largestCarMove = 0.0;
    for (size_t i = 1; i < shots.size(); ++i) {
        largestCarMove = std::max(largestCarMove, Distance(shots[i].car, shots[i - 1].car));
        EXPECT_LE(Distance(shots[i].location, shots[i - 1].location), largestCarMove + 1e-3) << "frame " << i + 1;
    }
}

// A dodge flips the car over its nose, its tail or its side; the view stays behind its heading
// throughout. (A car pitched through the vertical has its orientation read as yaw + 180 and
// roll 180 while its roof is down: taken as it is read, a forward dodge would swing the camera
// round to the car's front.)
TEST_F(Testbed, TheChaseCameraStaysBehindACarThatFlips) {
    const struct {
        const char* label;
        const char* direction;
    } cases[] = {{"forward dodge", "pitch -1"}, {"backward dodge", "pitch 1"}, {"side dodge", "roll 1"}};
    for (const auto& c : cases) {
        FreshSession();
        std::vector<Shot> shots;
        Film(*session, shots);
        Run("game offline\ncar place 0 0 17\nphysics on\ncontrols throttle 1\ncamera chase\nframes 30\n"
            "controls throttle 1 jump\nframes 12\ncontrols throttle 1\nframes 3\n"
            "controls throttle 1 jump " + std::string(c.direction) + "\nframes 3\ncontrols throttle 1\nframes 90\n");
        double widest = 0.0;
        bool roofDown = false;
        for (const Shot& shot : shots) {
            widest = std::max(widest, YawApart(shot.yaw, 0.0));
            roofDown = roofDown || std::abs(shot.carRotation.roll) > 150.0f;
        }
        EXPECT_TRUE(roofDown) << c.label << ": the car went over";
        EXPECT_LT(widest, 3.0) << c.label;
    }
}

// A change of camera swings over, closing 1 - exp(-dt / 0.1 s) of the gap each frame: from the chase
// camera behind a car facing +X to the ball camera with the ball off to its left (+Y), one frame of
// 1/60 s turns the view 90 * (1 - exp(-1/6)) = 13.8166 degrees of the 90 (the default step is
// 16666667 ns, so the share is 0.153518 to the digits checked).
TEST_F(Testbed, SwitchingCamerasSwingsOverByTheEasingsShareAFrame) {
    Run("game offline\nball place 0 1000 92.75\ncar place 0 0 17\ncamera chase\nframes 10\n");
    EXPECT_EQ(host().camera().yawDegrees, 0.0f);
    Run("camera ball\nframes 1\n");
    EXPECT_NEAR(host().camera().yawDegrees, 13.8166f, 1e-3f);
    Run("frames 1\n");
    EXPECT_NEAR(host().camera().yawDegrees, 13.8166f + (90.0f - 13.8166f) * 0.153518f, 1e-3f);

    // A turn across the back of the compass goes the short way round: 170 to -170 is 20 degrees.
    Run("car place 0 0 17 170 0 0\ncamera chase\nframes 120\ncar place 0 0 17 -170 0 0\nframes 1\n");
    EXPECT_NEAR(host().camera().yawDegrees, 170.0f + 20.0f * 0.153518f, 1e-3f);
}

// Where each camera settles behind a car that stands still, worked out by hand from the rig.
TEST_F(Testbed, FollowCamerasSettleWhereTheRigPutsThem) {
    const struct {
        const char* label;
        std::string script;
        Vector location;
        float yaw, pitch, fov;
    } cases[] = {
        {"chase, the game's rig, behind a car facing +Y", "car place 100 200 17 90 0 0\ncamera chase\n",
         {100, -70, 117}, 90, -3, 110},
        {"chase: the car's pitch and roll do not turn the view", "car place 100 200 17 90 60 150\ncamera chase\n",
         {100, -70, 117}, 90, -3, 110},
        {"chase with a rig set before", "car place 0 0 17 180 0 0\ncamera rig angle 10 height 0 distance 500 fov 80\n"
         "camera chase\n", {500, 0, 17}, 180, 10, 80},
        {"chase with the rig changed while following",
         "car place 0 0 17 180 0 0\ncamera chase\nframes 1\ncamera rig distance 500\n", {500, 0, 117}, 180, -3, 110},
        {"chase at the rig's bounds", "car place 0 0 17 0 0 0\ncamera rig distance 0 height 0 angle 89 fov 178.5\n"
         "camera chase\n", {0, 0, 17}, 0, 89, 178.5f},
        {"chase of a car by name", "car place 0 0 17\ncar place other 0 0 17 -45 0 0\ncamera chase other\n",
         {-190.91883f, 190.91883f, 117}, -45, -3, 110},
        {"ball camera: behind the car on the line from the ball",
         "ball place 1000 1000 92.75\ncar place 0 0 17\ncamera ball\n", {-190.91883f, -190.91883f, 117}, 45,
         -0.82491f, 110},
        {"ball camera without a ball is the chase camera", "car place 0 0 17 30 0 0\ncamera ball\n",
         {-233.82686f, -135, 117}, 30, -3, 110},
        {"ball camera, the ball straight above the car: the car's heading, looking up at the ball",
         "ball place 0 0 500\ncar place 0 0 17 30 0 0\ncamera ball\n", {-233.82686f, -135, 117}, 30, 54.81766f, 110},
        {"chase after ball: the same car, eased over", "ball place 1000 1000 92.75\ncar place 0 0 17 30 0 0\n"
         "camera ball\nframes 30\ncamera chase\n", {-233.82686f, -135, 117}, 30, -3, 110},
    };
    for (const auto& c : cases) {
        FreshSession();
        // 120 frames are 20 time constants: what is left of any gap is far below a float's step.
        Run("game offline\n" + c.script + "frames 120\n");
        const testbed::Camera& camera = host().camera();
        EXPECT_LT(Distance(camera.location, c.location), 0.01)
            << c.label << ": " << camera.location.X << " " << camera.location.Y << " " << camera.location.Z;
        EXPECT_LT(YawApart(camera.yawDegrees, c.yaw), 1e-3) << c.label << ": " << camera.yawDegrees;
        EXPECT_NEAR(camera.pitchDegrees, c.pitch, 1e-3f) << c.label;
        EXPECT_EQ(camera.fovDegrees, c.fov) << c.label;
    }
}

// The camera is placed before the drawables run: the plug-in projects the ring with the view of
// the frame it draws, and the ball camera has the ball in the middle of the screen beyond the car.
TEST_F(Testbed, TheBallCameraLooksAtTheBallInTheFrameThePlugInDraws) {
    Run(OfflineGameWithBall("1500 -800 92.75") + "car place 0 0 17\ncamera ball\nframes 1\n");
    const testbed::Camera& camera = host().camera();
    const Ring ring = RingOf(LastFrame());
    ASSERT_FALSE(ring.projections.empty());
    for (const JournalEntry& p : ring.projections) {
        const Vector2F now = camera.Project(p.in);
        EXPECT_EQ(p.out.X, now.X);
        EXPECT_EQ(p.out.Y, now.Y);
    }
    const Vector2F ball = camera.Project({1500, -800, 92.75f});
    EXPECT_NEAR(ball.X, camera.width / 2.0f, 0.5f);
    EXPECT_GT(ball.Y, 0.0f);
    EXPECT_LT(ball.Y, float(camera.height));
    const Vector2F car = camera.Project({0, 0, 17});
    EXPECT_NEAR(car.X, camera.width / 2.0f, 0.5f) << "the car is on the line to the ball";
    EXPECT_GT(car.Y, ball.Y) << "the car is nearer, below the ball on the screen";
    EXPECT_LT(car.Y, float(camera.height));
}

TEST_F(Testbed, TheSameDrivingUnderAFollowCameraGivesTheSameViewEveryTime) {
    const std::string script = OfflineGameWithBall("2000 1500 92.75") +
                               "car place 0 0 17\nphysics on\ncontrols throttle 1 steer 0.4\ncamera chase\n"
                               "frames 50\ncamera ball\nframes 40\ncontrols throttle 1 steer -1 boost\nframes 50\n";
    std::vector<Shot> runs[2];
    for (auto& shots : runs) {
        FreshSession();
        Film(*session, shots);
        Run(script);
    }
    ASSERT_EQ(runs[0].size(), 140u);
    ASSERT_EQ(runs[1].size(), runs[0].size());
    EXPECT_GT(Distance(runs[0].front().location, runs[0].back().location), 500.0) << "the camera went somewhere";
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(std::memcmp(&runs[0][i], &runs[1][i], sizeof(Shot)), 0) << "frame " << i + 1;
}

// Once a fixed-camera line runs, or the car leaves, the frames leave the camera as it was; a
// line that only sizes the screen does not stop the camera following.
TEST_F(Testbed, TheFixedCameraOrAMissingCarHoldsTheViewWhereItIs) {
    const struct {
        const char* label;
        const char* line;
        bool follows;
    } cases[] = {
        {"camera at", "camera at 0 0 500\n", false},
        {"camera look", "camera look 0 5000 0\n", false},
        {"camera fov", "camera fov 70\n", false},
        {"the car removed", "car remove\n", false},
        {"camera size", "camera size 640 360\n", true},
    };
    for (const auto& c : cases) {
        FreshSession();
        Run(kDriveAlongY + "camera chase\nframes 30\n" + c.line);
        const testbed::Camera held = host().camera();
        Run("frames 30\n");
        EXPECT_EQ(SameCamera(host().camera(), held), !c.follows) << c.label;
    }
    // A car that is back is followed again.
    FreshSession();
    Run(kDriveAlongY + "camera chase\nframes 30\ncar remove\nframes 5\ncar place 0 3000 17 90 0 0\nframes 120\n");
    EXPECT_LT(Distance(host().camera().location, {0, 2730, 117}), 1.0);
}

// Lines whose words are wrong are refused when the script is parsed; a car that is not there
// refuses its line when it runs.
TEST_F(Testbed, FollowCameraLinesThatAreWrongAreRefusedWithTheirLine) {
    const struct {
        const char* label;
        std::string script;
        int line;
        std::string reason;
        bool whenParsed;
    } cases[] = {
        {"a field of view of 1", "camera rig fov 1\n", 1, "fov takes degrees between 1 and 179", true},
        {"a field of view of 179", "camera rig distance 10 fov 179\n", 1, "fov takes degrees between 1 and 179", true},
        {"a negative distance", "camera rig distance -1\n", 1, "distance takes a length of 0 or more, not -1", true},
        {"a negative height", "camera rig height -0.5\n", 1, "height takes a length of 0 or more, not -0.5", true},
        {"an angle past 89", "camera rig angle 90\n", 1, "angle takes degrees from -89 to 89, not 90", true},
        {"an angle below -89", "camera rig angle -89.01\n", 1, "angle takes degrees from -89 to 89, not -89.01", true},
        {"a word for a number", "camera rig height tall\n", 1, "'tall' is not a number", true},
        {"a number too large for a float", "camera rig distance 1e39\n", 1, "1e39", true},
        {"a setting without its number", "camera rig angle\n", 1, "angle takes a number", true},
        {"a setting twice", "camera rig fov 90 fov 80\n", 1, "'fov' is named twice", true},
        {"a word that is no setting", "camera rig zoom 2\n", 1,
         "'zoom' is not a setting of the rig; usage: camera [at X Y Z] [look X Y Z] [fov DEGREES] |", true},
        {"a rig with nothing set", "camera rig\n", 1, "usage: camera [at X Y Z]", true},
        {"chase with two cars", "camera chase local other\n", 1, "usage: camera [at X Y Z]", true},
        {"a camera word that is none", "camera spin\n", 1, "usage: camera [at X Y Z]", true},
        {"chase without the local car", "game offline\ncamera chase\n", 2, "there is no car named 'local' to follow",
         false},
        {"ball camera for a car that is not there", "game offline\ncar place 0 0 17\ncamera ball ghost\n", 3,
         "there is no car named 'ghost' to follow", false},
    };
    ExpectRefusedLines(cases);
    // A refused line changes nothing: the camera was not set to follow.
    FreshSession();
    (void)RunRefused("game offline\ncar place 0 0 17\ncamera chase ghost\n");
    EXPECT_EQ(session->cameraFollow().mode(), testbed::CameraFollow::Mode::Fixed);
}

}  // namespace
}  // namespace e2e
