// The validator's fixed scene: staged in a host, or written as the script that runs it.
#include "CheckScene.h"

#include <charconv>

#include "../host/BallHit.h"

namespace testbed {

namespace {

// The shortest text that reads back to the same float, as a script takes it.
std::string Number(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string Words(const Vector& v) { return Number(v.X) + " " + Number(v.Y) + " " + Number(v.Z); }

}  // namespace

void StageCheckScene(Host& host) {
    World& world = host.world();
    world.SetState(GameState::OfflineGame);
    world.PlaceBall(CheckScene::ball);
    world.PlaceCar(World::kLocalCarName, CheckScene::localCar);
    host.camera().location = CheckScene::cameraAt;
    host.camera().LookAt(CheckScene::cameraLook);
    FireBallHit(host, {World::kLocalCarName, CheckScene::touch, {}, HitSource::Check});
}

std::string CheckSceneScript(const std::string& plugin) {
    return "plugin load " + plugin + "\n" +
           "game offline\n"
           "ball place " + Words(CheckScene::ball) + "\n" +
           "car place " + Words(CheckScene::localCar) + "\n" +
           "camera at " + Words(CheckScene::cameraAt) + " look " + Words(CheckScene::cameraLook) + "\n" +
           "hit " + Words(CheckScene::touch) + "\n" +
           "frames 1\n";
}

}  // namespace testbed
