#pragma once

#include "instruments/SoundFontPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

// Fixed two-second scenes for the presets of a General MIDI font: a held chord, a melody over it, and on
// some presets the pitch wheel, the modulation wheel, brightness or pan and volume moving; the drum kit
// plays a pattern of hits. Each renders through its own player at 48 kHz in 512-frame blocks split at
// the events, as a track slot renders.
namespace sf2test
{
struct FixedScene
{
    int bank = 0, program = 0;
};

inline const std::vector<FixedScene>& fixedScenes()
{
    static const std::vector<FixedScene> scenes {
        { 0, 0 },  { 0, 4 },  { 0, 11 }, { 0, 19 }, { 0, 25 }, { 0, 33 }, { 0, 40 },  { 0, 48 }, { 0, 52 },   { 0, 56 },
        { 0, 61 }, { 0, 65 }, { 0, 73 }, { 0, 80 }, { 0, 81 }, { 0, 88 }, { 0, 89 },  { 0, 95 }, { 128, 0 },
    };
    return scenes;
}

constexpr double fixedSceneRate = 48000.0;
constexpr int fixedSceneLength = 96000;

/** The scene's render, or an empty buffer when the font has no such preset. */
inline juce::AudioBuffer<float> renderFixedScene (hxv::SoundFontPlayer& font, int sceneIndex)
{
    const auto& scene = fixedScenes()[(size_t) sceneIndex];
    const int preset = font.findPreset (scene.bank, scene.program);
    if (preset < 0)
        return {};

    hxv::SoundFontPlayer player;
    player.prepareToPlay (fixedSceneRate, 512);
    if (! player.shareFrom (font))
        return {};
    player.selectPreset (preset);

    struct Event
    {
        int at;
        int kind; // 0 note on, 1 note off, 2 wheel, 3 controller
        int key, value;
    };
    std::vector<Event> events;
    const bool drums = scene.bank == 128;
    if (drums)
    {
        const int kit[] = { 36, 38, 42, 46, 49, 51, 39, 44 };
        for (int hit = 0; hit < 24; ++hit)
        {
            const int at = hit * 3000 + (hit % 3) * 117;
            events.push_back ({ at, 0, kit[hit % 8], 60 + (hit * 13) % 67 });
            events.push_back ({ at + 1500, 1, kit[hit % 8], 0 });
        }
    }
    else
    {
        const int chord[] = { 48, 55, 64 };
        for (int i = 0; i < 3; ++i)
        {
            events.push_back ({ 37 * i, 0, chord[i], 64 + 20 * i });
            events.push_back ({ fixedSceneLength * 5 / 8 + 11 * i, 1, chord[i], 0 });
        }
        const int melody[] = { 67, 72, 71, 69, 76, 74, 72, 79 };
        for (int n = 0; n < 8; ++n)
        {
            const int at = 4000 + n * 9000 + (n % 2) * 333;
            events.push_back ({ at, 0, melody[n], 70 + n * 7 });
            events.push_back ({ at + 6500, 1, melody[n], 0 });
        }

        if (sceneIndex % 3 == 1)
            for (int step = 0; step < 32; ++step)
                events.push_back ({ 2000 + step * 2500, 2, 8192 + ((step % 8) - 4) * 700, 0 });
        if (sceneIndex % 4 == 2)
            for (int step = 0; step < 16; ++step)
                events.push_back ({ 1000 + step * 5000, 3, 1, (step * 23) % 128 });
        if (sceneIndex % 5 == 3)
            for (int step = 0; step < 12; ++step)
                events.push_back ({ 3000 + step * 7000, 3, 74, (step * 37) % 128 });
        if (sceneIndex % 6 == 5)
            for (int step = 0; step < 10; ++step)
            {
                events.push_back ({ 500 + step * 8000, 3, 10, (step * 29) % 128 });
                events.push_back ({ 4500 + step * 8000, 3, 7, 70 + (step * 11) % 58 });
            }
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.at < b.at; });

    juce::AudioBuffer<float> out (2, fixedSceneLength);
    out.clear();
    size_t next = 0;
    for (int start = 0; start < fixedSceneLength; start += 512)
    {
        const int end = std::min (fixedSceneLength, start + 512);
        int position = start;
        for (; next < events.size() && events[next].at < end; ++next)
        {
            const auto& e = events[next];
            if (e.at > position)
            {
                player.renderBlock (out, position, e.at - position);
                position = e.at;
            }
            if (e.kind == 0 || e.kind == 1)
                player.queueNote (e.key, e.kind == 0 ? (float) e.value / 127.0f : 0.0f);
            else if (e.kind == 2)
            {
                hxv::SoundFontPlayerEvent wheel;
                wheel.type = hxv::SoundFontPlayerEvent::pitchWheel;
                wheel.key = e.key;
                player.pushEvent (wheel);
            }
            else
                player.handleController (e.key, e.value);
        }
        if (end > position)
            player.renderBlock (out, position, end - position);
    }
    return out;
}
} // namespace sf2test
