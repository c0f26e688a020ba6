#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/mixer/MixerComponent.h"

#include "FrameTimes.h"
#include "WindowServerWait.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// The mixer at 1920 x 1080 over 64 tracks. A frame is one meter refresh from the engine and the
// repaint it causes, which is the meters' areas (every meter moving, as in a playing song); it must
// stay under 4 ms. A paint of the whole panel (after a resize or an expose) is measured beside it.
// Run under a display: xvfb-run -a build/orvane_bench --benchmark_filter=Mixer
namespace
{
namespace IDs = Project::IDs;

constexpr int trackCount = 64;

struct Rig
{
    Rig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        engine.prepareToPlay (512, 44100.0);
        auto node = project.getMixerNode();

        for (int i = node.getNumChildren(); --i >= 0;)
            if (node.getChild (i).hasType (IDs::TRACK))
                node.removeChild (i, nullptr);

        for (int t = 0; t < trackCount; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::index, t, nullptr);
            track.setProperty (IDs::midiChannel, t, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);
            track.setProperty (IDs::midiInstrumentName, "Piano", nullptr);
            node.appendChild (track, nullptr);

            if (engine.getSlots().getTrackSlotCount() <= t)
                engine.getSlots().addTrackSlot ("Track " + juce::String (t + 1));
        }

        mixer.setProjectState (&project);
        mixer.setAudioEngine (&engine);
        mixer.setSize (1920, 1080);
        signal.setSize (2, 256);
    }

    /** The mixer full screen in host's window on the desktop, its first frame painted. */
    juce::ComponentPeer* showInWindow (juce::Component& host)
    {
        host.setOpaque (true);
        host.setBounds (0, 0, 1920, 1080);
        mixer.setBounds (host.getLocalBounds());
        host.addAndMakeVisible (mixer);
        auto* peer = bench::showOnDesktop (host);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        peer->performAnyPendingRepaintsNow();
        return peer;
    }

    ~Rig()
    {
        mixer.setAudioEngine (nullptr);
        mixer.setProjectState (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** New readings on every slot, as a playing song gives them. */
    void play (int frame)
    {
        for (int t = 0; t < trackCount; ++t)
        {
            const float level = 0.1f + 0.8f * (float) ((frame * 7 + t * 13) % 100) / 100.0f;
            signal.clear();

            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    signal.setSample (ch, i, i % 2 == 0 ? level : -level);

            engine.getSlots().getTrackSlot (t)->measureLevels (signal, 256);
        }
    }

    /** The meters' areas in the mixer's coordinates, clipped to what the viewport shows, as the
        window's peer would collect them from their repaint calls. */
    juce::RectangleList<int> meterAreas()
    {
        juce::RectangleList<int> areas;
        const auto shown = mixer.getViewport().getBounds();

        for (int i = 0; i < mixer.getStripCount(); ++i)
        {
            auto& meter = mixer.getStrip (i)->getMeter();
            areas.add (mixer.getLocalArea (&meter, meter.getLocalBounds()).getIntersection (shown));
        }

        for (juce::Component* meter : { (juce::Component*) &mixer.getReturnStrip (0).getMeter(),
                                        (juce::Component*) &mixer.getReturnStrip (1).getMeter(),
                                        (juce::Component*) &mixer.getMasterStrip().getMeter() })
            areas.add (mixer.getLocalArea (meter, meter->getLocalBounds()));

        return areas;
    }

    void frame (const juce::RectangleList<int>& areas)
    {
        mixer.updateMeters (1.0f / 30.0f);
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        mixer.paintEntireComponent (g, true);
    }

    void fullPaint()
    {
        juce::Graphics g (image);
        mixer.paintEntireComponent (g, true);
    }

    AppLookAndFeel lookAndFeel;
    Project::ProjectState project;
    hxv::AudioEngine engine;
    UI::MixerComponent mixer;
    juce::AudioBuffer<float> signal;
    juce::Image image { juce::Image::RGB, 1920, 1080, true };
};

void MixerMeterFrame64Tracks (benchmark::State& state)
{
    Rig rig;
    int frame = 0;
    rig.fullPaint();
    const auto areas = rig.meterAreas();

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.play (++frame);
        state.ResumeTiming();
        rig.frame (areas);
    }

    state.counters["strips"] = rig.mixer.getStripCount();
}
BENCHMARK (MixerMeterFrame64Tracks)->Unit (benchmark::kMillisecond);

void MixerMeterFrame64TracksInWindow (benchmark::State& state)
{
    Rig rig;
    bench::PaintCountingHost host;
    auto* peer = rig.showInWindow (host);

    std::vector<double> frames;
    int frame = 0, deferred = 0;

    for (auto _ : state)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        bench::waitForServerToTakeLastFrame (*peer);
        rig.play (++frame);
        const int paintsBefore = host.paints;
        auto start = std::chrono::steady_clock::now();
        rig.mixer.updateMeters (1.0f / 30.0f);
        peer->performAnyPendingRepaintsNow();
        auto busy = std::chrono::steady_clock::now() - start;
        deferred += host.paints == paintsBefore ? 1 : 0;

        for (int tries = 0; host.paints == paintsBefore && tries < 50; ++tries)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            start = std::chrono::steady_clock::now();
            peer->performAnyPendingRepaintsNow();
            busy += std::chrono::steady_clock::now() - start;
        }

        const auto ms = std::chrono::duration<double, std::milli> (busy).count();
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    host.removeFromDesktop();
    bench::reportFrameTimes (state, frames, 4.0, "over_4ms");
    state.counters["deferred"] = deferred;
}
BENCHMARK (MixerMeterFrame64TracksInWindow)->Iterations (600)->UseManualTime()->Unit (benchmark::kMillisecond);

/** From new levels handed to the meters to the frame with them painted, as a window shows it:
    the message loop runs and nothing forces the paint, so a paint left to the window's own
    repaint tick is counted in full. */
void MixerMeterLevelsToPaintedFrame64Tracks (benchmark::State& state)
{
    Rig rig;
    bench::PaintCountingHost host;
    auto* peer = rig.showInWindow (host);

    std::vector<double> frames;
    int frame = 0, unpainted = 0;

    for (auto _ : state)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        bench::waitForServerToTakeLastFrame (*peer);
        rig.play (++frame);
        const int paintsBefore = host.paints;
        const auto start = std::chrono::steady_clock::now();
        rig.mixer.updateMeters (1.0f / 30.0f);

        const auto bound = start + std::chrono::seconds (30);
        while (host.paints == paintsBefore && std::chrono::steady_clock::now() < bound)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        unpainted += host.paints == paintsBefore ? 1 : 0;

        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    host.removeFromDesktop();
    bench::reportFrameTimes (state, frames, 8.3, "over_8_3ms");
    state.counters["unpainted"] = unpainted;
}
BENCHMARK (MixerMeterLevelsToPaintedFrame64Tracks)->Iterations (300)->UseManualTime()->Unit (benchmark::kMillisecond);

/** From a track's level changing in the engine, as the audio thread publishes it, to the window's
    frame with it painted, with the mixer's own meter tick reading it; every other meter moves as
    in a playing song. The goal is one 60 Hz display frame (16.7 ms) at p99; goal_met says whether
    it held. */
void MixerMeterSoundToPaintedFrame64Tracks (benchmark::State& state)
{
    struct Host : bench::PaintCountingHost
    {
        void paintOverChildren (juce::Graphics& g) override
        {
            bench::PaintCountingHost::paintOverChildren (g);
            if (onPaint != nullptr)
                onPaint();
        }
        std::function<void()> onPaint;
    };

    Rig rig;
    Host host;
    rig.showInWindow (host);

    auto& meter = rig.mixer.getStrip (0)->getMeter();
    auto* slot = rig.engine.getSlots().getTrackSlot (0);
    float target = 0.0f;
    std::chrono::steady_clock::time_point shownAt;
    bool shown = false;
    host.onPaint = [&]
    {
        if (! shown && meter.getDisplayedLevel (0) >= target - 1.0e-4f)
        {
            shown = true;
            shownAt = std::chrono::steady_clock::now();
        }
    };

    auto setTrackLevel = [&] (float level)
    {
        rig.signal.clear();
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                rig.signal.setSample (ch, i, i % 2 == 0 ? level : -level);
        slot->measureLevels (rig.signal, 256);
    };

    auto runFor = [] (std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };

    std::vector<double> frames;
    int frame = 0, unpainted = 0;

    for (auto _ : state)
    {
        // Each change raises the bar, so the frame showing it is the first at or above it.
        if (meter.getDisplayedLevel (0) > 0.8f)
        {
            setTrackLevel (0.0f);
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds (30);
            while (meter.getDisplayedLevel (0) > 0.3f && std::chrono::steady_clock::now() < bound)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        rig.play (++frame);
        runFor (std::chrono::milliseconds ((frame * 7) % 17)); // changes fall anywhere between ticks
        target = juce::jmin (0.95f, meter.getDisplayedLevel (0) + 0.1f);
        shown = false;
        const auto start = std::chrono::steady_clock::now();
        setTrackLevel (target);

        const auto bound = start + std::chrono::seconds (30);
        while (! shown && std::chrono::steady_clock::now() < bound)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        unpainted += shown ? 0 : 1;

        const auto end = shown ? shownAt : std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration<double, std::milli> (end - start).count();
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    host.onPaint = nullptr;
    host.removeFromDesktop();
    bench::reportFrameTimes (state, frames, 16.7, "over_16_7ms");
    state.counters["unpainted"] = unpainted;
    std::sort (frames.begin(), frames.end());
    const auto p99 = frames.empty() ? 0.0 : frames[std::min (frames.size() - 1, (size_t) ((double) frames.size() * 0.99))];
    state.counters["goal_met"] = p99 <= 16.7 && unpainted == 0 ? 1 : 0;
}
BENCHMARK (MixerMeterSoundToPaintedFrame64Tracks)->Iterations (300)->UseManualTime()->Unit (benchmark::kMillisecond);

void MixerFullPaint64Tracks (benchmark::State& state)
{
    Rig rig;
    rig.fullPaint();

    for (auto _ : state)
        rig.fullPaint();
}
BENCHMARK (MixerFullPaint64Tracks)->Unit (benchmark::kMillisecond);
} // namespace
