// SPDX-License-Identifier: Apache-2.0
// What the simulated module senses: each gate's background energy with seeded noise, and
// people on a timeline. Time is the frame number (frames of 0.3 s), so a test runs a
// minute of frames in microseconds and one seed always gives the same energies.
#pragma once

#include "config/Detection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyrn::sim {

enum class TargetKind {
    Walk,
    Stand,
    Sit
};

// One person between `start` and `end` seconds of scene time, moving evenly from `from`
// to `to` metres (the same for one who stands or sits).
struct SceneTarget
{
    TargetKind kind = TargetKind::Stand;
    double start = 0;
    double end = 0;
    double from = 0;
    double to = 0;
    bool operator==(const SceneTarget&) const = default;
};

struct Scene
{
    std::uint64_t seed = 1;
    double loopSeconds = 0; // the timeline starts again after this long; 0: it does not
    std::vector<SceneTarget> targets;
};

// A person walks in to 2 m, stands, sits still, walks out; again every 40 s.
Scene defaultScene();
// Nobody there: background and noise only.
Scene emptyScene(std::uint64_t seed = 1);

// One target in the form the command line and a scene file take:
// "walk START END FROM TO", "stand START END AT", "sit START END AT" (seconds, metres).
// False with `error` set when it is not one.
bool parseTarget(const std::string& text, SceneTarget* target, std::string* error);
// A scene file: one target per line, "seed N" and "loop SECONDS" lines, '#' comments.
bool parseScene(const std::string& text, Scene* scene, std::string* error);

// Each gate's mean energy in the empty room: a third of the default threshold row.
std::uint16_t backgroundEnergy(int gate);

// The sixteen energies the module measures in frame `frame` of `scene`.
config::GateEnergies sceneEnergies(const Scene& scene, std::uint64_t frame);

} // namespace vyrn::sim
