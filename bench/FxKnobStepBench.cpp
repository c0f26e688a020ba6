#include "engine/AudioEngine.h"
#include "main/common/ProjectEngineFollower.h"
#include "project/ProjectState.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/FxModuleCatalogue.h"

#include "BenchProject.h"
#include "FrameTimes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

// One step of an FX unit's knob held in the chain editor, in a 64-track song of 100,000 notes: from
// the knob's value change through the editor, the project tree and its follower to the engine's
// parameter. The goal is one display frame (16 ms) on the message thread for every step; the bench
// fails when a step misses it or the engine does not play the knob's last value.
namespace
{
struct NoRebuilds : ProjectEngineFollower::Host
{
    void notesChanged() override {}
    void trackNotesChanged (int) override {}
    void projectTempoChanged() override {}
};

float enginesValue (const hxv::AudioEngine& engine, const juce::String& unitId, const juce::String& parameter)
{
    const auto state = juce::JSON::parse (engine.getFxChains().getBusFxChainState ("master"));

    if (const auto* units = state.getArray())
        for (const auto& unit : *units)
            if (unit.getProperty ("id", {}).toString() == unitId)
                return (float) (double) unit.getProperty ("parameters", {}).getProperty (parameter, NAN);

    return NAN;
}
} // namespace

static void BM_FxKnobStepToTheEngine (benchmark::State& state)
{
    constexpr double goalMs = 16.0;
    Project::ProjectState project;
    bench::fillProject (project, false);
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    NoRebuilds host;
    ProjectEngineFollower follower { project, engine, host };

    FXChainPanel panel;
    panel.setSize (1100, 420);
    panel.setProjectState (&project);
    const auto reverb = createDefaultFxModule ("reverb");
    panel.setChainForKey ("master", { reverb });
    panel.writeChainToProject ("master");
    engine.getFxChains().setBusFxChain ("master", juce::JSON::parse (project.getFxChains().fxBusToJson ("master")));
    panel.selectTarget ("master");

    // The reverb's mix, as a hand holds it.
    auto* knob = dynamic_cast<juce::Slider*> (panel.getParameterPanel().getControl (3));

    if (knob == nullptr || ! engine.getFxChains().getBusFxChainState ("master").contains (reverb.id))
    {
        state.SkipWithError ("no reverb mix knob playing in the engine");
        return;
    }

    knob->onDragStart();
    std::vector<double> steps;
    int step = 0;
    double last = 0.0;

    for (auto _ : state)
    {
        last = 0.2 + 0.01 * (double) (step++ % 50);
        const auto start = std::chrono::steady_clock::now();
        knob->setValue (last, juce::sendNotificationSync);
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        steps.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    knob->onDragEnd();
    bench::reportFrameTimes (state, steps, goalMs, "steps_over_16ms");
    const auto worst = steps.empty() ? 0.0 : *std::max_element (steps.begin(), steps.end());
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = goalMs;

    if (std::abs (enginesValue (engine, reverb.id, "mix") - (float) last) > 1.0e-4f)
        state.SkipWithError ("the engine does not play the knob's last value");
    else if (worst > goalMs)
        state.SkipWithError ("missed the goal: a knob step takes longer than a display frame");
}
BENCHMARK (BM_FxKnobStepToTheEngine)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (200);
