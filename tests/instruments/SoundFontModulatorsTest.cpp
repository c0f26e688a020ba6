#include "instruments/SoundFontSynth.h"
#include "instruments/SoundFontTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace hxv;
using testsupport::Sf2Mod;
using testsupport::sf2Gen;

namespace
{
// Modulator sources as the file writes them: the controller, then direction, polarity and curve bits.
constexpr uint16_t velocityConcaveDown = 0x0502, velocityLinearDown = 0x0102;
constexpr uint16_t toCutoff = 8, toAttenuation = 48;

void prepare (SoundFontSynth& synth)
{
    synth.setOutput ((float) sf2test::rate, 0.0f);
    synth.setMaxVoices (64);
    synth.getChannel();
}

/** The level in dB of a held note of the preset, over its sustained part. */
double noteLevelDb (SoundFontSynth& synth, int preset, int key, int velocity)
{
    synth.noteOn (preset, key, (float) velocity / 127.0f);
    const int frames = (int) (0.3 * sf2test::rate);
    std::vector<float> stereo ((size_t) frames * 2);
    for (int done = 0; done < frames; done += 256)
        synth.renderStereo (stereo.data() + done * 2, std::min (256, frames - done));
    synth.channelNoteOff (key);
    // The release ends before the next note starts.
    for (int block = 0; block < 4000 && synth.getActiveVoiceCount() > 0; ++block)
    {
        float drain[512];
        synth.renderStereo (drain, 256);
    }

    double sum = 0;
    const int from = (int) (0.1 * sf2test::rate);
    for (int i = from; i < frames; ++i)
        sum += (double) stereo[(size_t) i * 2] * stereo[(size_t) i * 2];
    return sf2test::toDb (std::sqrt (sum / (frames - from)));
}

std::unique_ptr<SoundFontSynth> load (const testsupport::Sf2Builder& builder)
{
    const auto block = builder.build();
    testsupport::Sf2MemoryStream stream (block);
    auto synth = loadSoundFont (stream.get());
    if (synth != nullptr)
        prepare (*synth);
    return synth;
}

double engineVelocityDb (int velocity) { return 20.0 * std::log10 (velocity / 127.0); }
double concaveDb (int velocity, double amount) { return amount / 960.0 * 40.0 * std::log10 (velocity / 127.0); }
} // namespace

// A zone's own modulators replace the defaults of their kind, a preset's add to them; without any, the
// engine's velocity curve plays as before.
TEST (SoundFontModulators, VelocityMovesLevelAndCutoffAsTheFontsModulatorsSay)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Sf2Mod>> zoneMods;
        std::vector<Sf2Mod> presetMods;
        std::function<double (int)> expectedDb; // relative to velocity 127
    };
    const Sf2Mod noVelocityAttenuation { velocityConcaveDown, toAttenuation, 0, 0, 0 };
    const Case cases[] = {
        { "no modulators of its own", {}, {}, engineVelocityDb },
        { "the instrument turns the velocity curve off", { { noVelocityAttenuation } }, {}, [] (int) { return 0.0; } },
        { "the preset adds a curve to the one turned off", { { noVelocityAttenuation } },
          { { velocityConcaveDown, toAttenuation, 720, 0, 0 } }, [] (int v) { return concaveDb (v, 720.0); } },
        { "the preset's curve alone, on top of the default", {}, { { velocityConcaveDown, toAttenuation, -480, 0, 0 } },
          [] (int v) { return concaveDb (v, 480.0); } },
        { "a linear curve of the instrument's beside the default", { { { velocityLinearDown, toAttenuation, 200, 0, 0 } } }, {},
          [] (int v) { return engineVelocityDb (v) - 20.0 * (1.0 - v / 127.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto synth = load (sf2test::sineFont ({ {} }, {}, c.zoneMods, c.presetMods));
        ASSERT_NE (synth, nullptr);
        const double full = noteLevelDb (*synth, 0, 69, 127);
        for (const int v : { 32, 64, 90, 110 })
            EXPECT_NEAR (noteLevelDb (*synth, 0, 69, v) - full, c.expectedDb (v), 0.3) << "velocity " << v;
    }

    // Velocity closing the filter: the same note, two octaves above a cutoff that low velocity lowers.
    const std::vector<testsupport::Sf2Gen> lowCutoff { sf2Gen (toCutoff, 6900) };
    const auto plain = load (sf2test::sineFont ({ lowCutoff }, {}, { { noVelocityAttenuation } }));
    const auto closing = load (sf2test::sineFont ({ lowCutoff }, {},
                                                  { { noVelocityAttenuation, { velocityLinearDown, toCutoff, -2400, 0, 0 } } }));
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (closing, nullptr);
    EXPECT_NEAR (noteLevelDb (*closing, 0, 81, 127), noteLevelDb (*plain, 0, 81, 127), 0.1);
    EXPECT_LT (noteLevelDb (*closing, 0, 81, 40), noteLevelDb (*plain, 0, 81, 40) - 10.0);
}

// Modulators onto an envelope's times lengthen or shorten them by their timecents: velocity here makes the
// volume envelope's one-second attack shorter, as MuseScore General's strings ask.
TEST (SoundFontModulators, VelocityMovesTheEnvelopesTimes)
{
    constexpr uint16_t velocityLinearUp = 0x0002, toAttackVolEnv = 34;
    struct Case
    {
        const char* name;
        std::vector<std::vector<Sf2Mod>> zoneMods;
        int velocity;
        double attackSeconds;
    };
    const Case cases[] = {
        { "no modulator", {}, 127, 1.0 },
        { "velocity 127 shortens it by two octaves of time", { { { velocityLinearUp, toAttackVolEnv, -2400, 0, 0 } } }, 127, 0.25 },
        { "velocity 64 by about one", { { { velocityLinearUp, toAttackVolEnv, -2400, 0, 0 } } }, 64, std::pow (2.0, -2.0 * 64 / 127) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto synth = load (sf2test::sineFont ({ { sf2Gen (toAttackVolEnv, 0) } }, {}, c.zoneMods));
        ASSERT_NE (synth, nullptr);
        synth->noteOn (0, 69, (float) c.velocity / 127.0f);
        const int frames = (int) (1.5 * sf2test::rate);
        std::vector<float> stereo ((size_t) frames * 2);
        for (int done = 0; done < frames; done += 256)
            synth->renderStereo (stereo.data() + done * 2, std::min (256, frames - done));

        // The attack rises linearly: the peak of each 10 ms window, until it is nine tenths of the last.
        const int window = (int) (0.01 * sf2test::rate);
        const auto peakAt = [&] (int from)
        {
            float peak = 0;
            for (int i = from; i < from + window && i < frames; ++i)
                peak = std::max (peak, std::abs (stereo[(size_t) i * 2]));
            return peak;
        };
        const float last = peakAt (frames - window);
        int reached = 0;
        while (reached + window < frames && peakAt (reached) < 0.9f * last)
            reached += window;
        EXPECT_NEAR (reached / (double) sf2test::rate, 0.9 * c.attackSeconds, 0.03);
    }
}

// MuseScore General's piano is built of velocity layers whose level and brightness its modulators set:
// played as the font means, its level climbs with velocity with no step between layers. The other
// fonts Debian ships climb as smoothly.
TEST (SoundFontModulators, TheRealFontsPianosRiseSmoothlyWithVelocity)
{
    int fontsPlayed = 0;
    for (const auto* file : { "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3", "/usr/share/sounds/sf3/MuseScore_General_Full.sf3",
                              "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3",
                              "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2" })
    {
        const juce::File path (file);
        if (! path.existsAsFile())
            continue;
        SCOPED_TRACE (file);
        ++fontsPlayed;

        juce::String error;
        const auto synth = loadSoundFontFile (path, &error);
        ASSERT_NE (synth, nullptr) << error;
        prepare (*synth);
        int piano = -1;
        for (size_t i = 0; i < synth->getBank().presets.size(); ++i)
            if (synth->getBank().presets[i].bank == 0 && synth->getBank().presets[i].presetNumber == 0)
                piano = (int) i;
        ASSERT_GE (piano, 0);

        const double full = noteLevelDb (*synth, piano, 60, 127);
        double previous = noteLevelDb (*synth, piano, 60, 56);
        const double soft = previous;
        juce::String levels;
        for (int v = 58; v <= 126; v += 2)
        {
            const double level = noteLevelDb (*synth, piano, 60, v);
            if (v == 72 || v == 80 || v == 90 || v == 100 || v == 108)
                levels << v << ": " << juce::String (level - full, 1) << "  ";
            EXPECT_LT (std::abs (level - previous), 3.0) << "from velocity " << v - 2 << " to " << v;
            previous = level;
        }
        EXPECT_GT (full, soft + 3.0);
        std::cout << path.getFileName() << " piano C4, dB from velocity 127: " << levels << "\n";
    }
    if (fontsPlayed == 0)
        GTEST_SKIP() << "no General MIDI font is installed";
}
