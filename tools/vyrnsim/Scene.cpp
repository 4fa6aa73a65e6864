// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnsim/Scene.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using vyrn::device::protocol::kGateCount;

namespace vyrn::sim {

using config::GateEnergies;
using config::kDefaultThresholdRow;
using config::kFrameSeconds;

namespace {

// Turns a timeline of people into the energies a radar module would measure, and reads such
// timelines from text. sceneEnergies() works from the frame number alone: it makes scene time,
// fills the gates with noisy background, lets addTarget() add each person, then rounds and clips.
// Nothing is kept between calls, so frames can be asked for in any order. The parsers write their
// result only on success and the error text only on failure.
constexpr double kGateMetres = 0.75;
// Strength of a person's echo at 1 m; it falls with the square of the distance.
constexpr double kWalkStrength = 60000;
constexpr double kStandStrength = 30000;
constexpr double kSitStrength = 6000;   // still, breathing only
constexpr double kNeighbourShare = 0.3; // what the gates beside the person's own see
constexpr double kNearestMetres = 0.5;  // closer than this the echo no longer grows

// A repeatable number in [0, 1) for (seed, frame, slot): splitmix64 over their mix.
double noiseAt(std::uint64_t seed, std::uint64_t frame, std::uint64_t slot)
{
    // Unsigned arithmetic wraps by definition, so the mix is the same on every platform.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + frame * 0xBF58476D1CE4E5B9ull + slot * 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits over 2^53 fit a double exactly, so the result cannot round up to 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

double strengthOf(TargetKind kind)
{
    switch (kind) {
    case TargetKind::Walk: return kWalkStrength;
    case TargetKind::Stand: return kStandStrength;
    case TargetKind::Sit: return kSitStrength;
    }
    return 0;
}

void addTarget(const SceneTarget& t, double seconds, std::uint64_t seed, std::uint64_t frame,
               int index, std::array<double, kGateCount>& energy)
{
    // The end is exclusive: where one target ends at 6 s and the next starts at 6 s, only the
    // second counts at 6 s.
    if (seconds < t.start || seconds >= t.end)
        return;
    const double span = t.end - t.start;
    const double metres = span > 0 ? t.from + (t.to - t.from) * (seconds - t.start) / span : t.from;
    // The cast below truncates towards zero, so -0.5 m would otherwise land in gate 0.
    if (metres < 0)
        return;
    // 4.5 m is gate 6. From 12 m the gate is 16, outside the sixteen, yet gate 15 still gets its
    // neighbour's share.
    const int gate = static_cast<int>(metres / kGateMetres);
    const double distance = std::max(metres, kNearestMetres);
    // A moving body's echo varies more from frame to frame than a still one's.
    const double swing = t.kind == TargetKind::Walk ? 0.5 : 0.2;
    // The factor averages 1: 0.75 to 1.25 for a walker, 0.9 to 1.1 otherwise. Slots from 100 keep
    // this noise apart from the gates' own slots.
    const double level = strengthOf(t.kind) / (distance * distance)
                         * (1 - swing / 2 + swing * noiseAt(seed, frame, 100 + static_cast<std::uint64_t>(index)));
    for (int g = gate - 1; g <= gate + 1; ++g)
        if (g >= 0 && g < kGateCount)
            energy[static_cast<std::size_t>(g)] += g == gate ? level : level * kNeighbourShare;
}

} // namespace

Scene defaultScene()
{
    Scene scene;
    // The last target ends at 30 s and the first starts at 2 s, so each round has 12 s with nobody
    // there.
    scene.loopSeconds = 40;
    scene.targets = {
        {TargetKind::Walk, 2, 6, 7, 2},
        {TargetKind::Stand, 6, 14, 2, 2},
        {TargetKind::Sit, 14, 26, 2, 2},
        {TargetKind::Walk, 26, 30, 2, 7},
    };
    return scene;
}

Scene emptyScene(std::uint64_t seed)
{
    Scene scene;
    scene.seed = seed;
    return scene;
}

bool parseTarget(const std::string& text, SceneTarget* target, std::string* error)
{
    std::istringstream in(text);
    std::string kind;
    SceneTarget t;
    in >> kind >> t.start >> t.end >> t.from;
    if (kind == "walk") {
        t.kind = TargetKind::Walk;
        in >> t.to;
    } else if (kind == "stand" || kind == "sit") {
        t.kind = kind == "stand" ? TargetKind::Stand : TargetKind::Sit;
        t.to = t.from;
    } else {
        *error = "a target is walk, stand or sit, not \"" + kind + "\"";
        return false;
    }
    std::string rest;
    // fail() must come first, because reading `rest` fails on a good line. "sit 14 26 2 5" is
    // refused for the 5 left over.
    if (in.fail() || (in >> rest) || !std::isfinite(t.start) || !std::isfinite(t.end)
        || !std::isfinite(t.from) || !std::isfinite(t.to) || t.start < 0 || t.end <= t.start
        || t.from < 0 || t.to < 0) {
        *error = "not a target: \"" + text + "\" (walk START END FROM TO, stand|sit START END AT;"
                                             " seconds, metres, START < END)";
        return false;
    }
    *target = t;
    return true;
}

bool parseScene(const std::string& text, Scene* scene, std::string* error)
{
    Scene parsed;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#', find() gives npos and substr() keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::string rest;
        if (word == "seed" || word == "loop") {
            double value = 0;
            if (!(in >> value) || (in >> rest) || !std::isfinite(value) || value < 0) {
                *error = where + word + " takes one number, not negative";
                return false;
            }
            // The last "seed" or "loop" line wins; a fraction is cut, so "seed 2.9" is 2.
            if (word == "seed")
                parsed.seed = static_cast<std::uint64_t>(value);
            else
                parsed.loopSeconds = value;
            continue;
        }
        SceneTarget target;
        // Takes the whole line again, since `in` has already used up its first word.
        if (!parseTarget(line, &target, error)) {
            *error = where + *error;
            return false;
        }
        parsed.targets.push_back(target);
    }
    *scene = std::move(parsed);
    return true;
}

std::uint16_t backgroundEnergy(int gate)
{
    return static_cast<std::uint16_t>(kDefaultThresholdRow[static_cast<std::size_t>(gate)] / 3);
}

GateEnergies sceneEnergies(const Scene& scene, std::uint64_t frame)
{
    double seconds = static_cast<double>(frame) * kFrameSeconds;
    // fmod() by 0 would give NaN. Only the time wraps: noise follows the frame number, so it
    // differs from round to round.
    if (scene.loopSeconds > 0)
        seconds = std::fmod(seconds, scene.loopSeconds);
    std::array<double, kGateCount> energy{};
    for (int g = 0; g < kGateCount; ++g) {
        // Background within ±60 % of its mean: the quiet room stays below the default row.
        const double noise = noiseAt(scene.seed, frame, static_cast<std::uint64_t>(g)) * 1.2 - 0.6;
        energy[static_cast<std::size_t>(g)] = backgroundEnergy(g) * (1 + noise);
    }
    for (std::size_t i = 0; i < scene.targets.size(); ++i)
        addTarget(scene.targets[i], seconds, scene.seed, frame, static_cast<int>(i), energy);
    GateEnergies out{};
    // Clipped before narrowing, or 70000 would wrap to 4464. A walker at 0.5 m alone reaches about
    // 240000.
    for (int g = 0; g < kGateCount; ++g)
        out[static_cast<std::size_t>(g)] =
            static_cast<std::uint16_t>(std::clamp(std::lround(energy[static_cast<std::size_t>(g)]), 0L, 65535L));
    return out;
}

} // namespace vyrn::sim
