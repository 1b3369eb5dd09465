// Per-frame motion (`motion on`): the ball and the cars move once a frame by their
// velocity, gravity and floor bounces, with no ticks and no contacts.
//
// It is the plain mode of the world's dynamics, older than the ticked world, and scripts'
// draw logs depend on every detail of it: one step per frame whatever the frame's length,
// dt = float(step / 1e9) seconds; a bounce keeps its share of the speed however slow it is
// (nothing settles); a car's floor is its rest height, and a car on its wheels (`car wheels
// ground`) neither rises nor sinks. The ticked world and trace playback take precedence:
// the session steps this only while neither moves the world.
#pragma once

#include <cstdint>

#include "../host/World.h"

namespace testbed {

class FrameMotion {
public:
    bool on() const { return on_; }
    void Switch(bool on) { on_ = on; }

    // One step of `stepNs` for the ball and every car; nothing while the motion is off.
    void Step(World& world, int64_t stepNs) const;

private:
    bool on_ = false;  // off by default, so scripts without `motion on` keep their exact logs
};

}  // namespace testbed
