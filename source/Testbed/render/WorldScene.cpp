// The picture of a frame, from the world and the frame's record.
#include "WorldScene.h"

#include "../host/LinesDrawn.h"
#include "../physics/Rotation.h"

namespace testbed {

// Copies positions out of the world. Without a ball, `frame.ball` keeps its default.
SceneFrame SceneOf(const World& world, const Camera& camera, std::span<const JournalEntry> record) {
    SceneFrame frame;
    frame.camera = camera;
    if (const Actor* ball = world.Find(world.ball())) frame.ball = ball->location;
    for (const auto& [address, car] : world.Cars()) {
        // Turning the three unit axes by the car's rotation gives its forward, side and up
        // directions in the world; the last field marks the local car, recognised by name.
        const Quaternion turn = Quaternion::FromOrientation(car->rotation);
        frame.cars.push_back({car->location, turn.Rotate({1, 0, 0}), turn.Rotate({0, 1, 0}), turn.Rotate({0, 0, 1}),
                              car->name == World::kLocalCarName});
    }
    frame.lines = LinesDrawn(record);
    return frame;
}

}  // namespace testbed
