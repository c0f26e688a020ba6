#include "support/SampleHash.h"
#include "instruments/SynthChorus.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The synthesiser's chorus must behave as the framework's one-channel chorus does.
TEST (SynthChorus, MatchesTheFrameworkChorusSampleForSample)
{
    struct Setting
    {
        float rate, depth, centreMs, feedback, mix;
    };
    const Setting settings[] = { { 0.55f, 0.22f, 8.5f, 0.08f, 0.22f }, { 3.0f, 1.0f, 2.0f, -0.5f, 1.0f },
                                 { 0.05f, 0.0f, 35.0f, 0.5f, 0.55f } };

    // At 12 kHz the shortest delay is shorter than the stretches the delay is stepped over.
    for (const auto rate : { 12000.0, 44100.0, 96000.0 })
        for (const auto& s : settings)
        {
            SCOPED_TRACE (juce::String (rate) + " " + juce::String (s.rate) + " Hz, mix " + juce::String (s.mix));
            juce::dsp::Chorus<float> reference;
            reference.prepare ({ rate, 64, 1 });
            hxv::SynthChorus chorus;
            chorus.prepare (rate);

            auto apply = [&] (const Setting& v)
            {
                reference.setRate (v.rate);
                reference.setDepth (v.depth);
                reference.setCentreDelay (v.centreMs);
                reference.setFeedback (v.feedback);
                reference.setMix (v.mix);
                chorus.setRate (v.rate);
                chorus.setDepth (v.depth);
                chorus.setCentreDelay (v.centreMs);
                chorus.setFeedback (v.feedback);
                chorus.setMix (v.mix);
            };

            apply (s);
            reference.reset();
            chorus.reset();

            // Two partials: the framework keeps its LFO phase in single precision, this chorus in
            // double, and on noise the tiny difference in delay would show as large sample errors.
            auto largest = 0.0f, energy = 0.0f;
            const auto input = [rate] (int n)
            {
                const auto t = n / rate;
                return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1310.0 * t));
            };

            for (int block = 0; block < 800; ++block)
            {
                // Half way the settings change, so the ramps are compared too.
                if (block == 400)
                    apply ({ s.rate * 2.0f, 1.0f - s.depth, s.centreMs * 0.5f + 1.0f, -s.feedback, 1.0f - s.mix });

                float expected[64], got[64];

                for (int i = 0; i < 64; ++i)
                    expected[i] = got[i] = input (block * 64 + i);

                float* channels[] = { expected };
                juce::dsp::AudioBlock<float> audio (channels, 1, 64);
                reference.process (juce::dsp::ProcessContextReplacing<float> (audio));
                chorus.process (got, 64);

                for (int i = 0; i < 64; ++i)
                {
                    largest = juce::jmax (largest, std::abs (got[i] - expected[i]));
                    energy += expected[i] * expected[i];
                }
            }

            EXPECT_LT (largest, 2.0e-3f);
            EXPECT_GT (energy, 100.0f);
        }
}

// The pair of a stereo chorus gives each channel exactly what it gives alone, settled or ramping,
// over runs shorter and longer than its pieces.
TEST (SynthChorus, APairRendersWhatEachChannelRendersAlone)
{
    hxv::SynthChorus left, right, leftAlone, rightAlone;

    for (auto* c : { &left, &right, &leftAlone, &rightAlone })
    {
        c->prepare (48000.0);
        c->setDepth (0.4f);
        c->setFeedback (0.2f);
        c->setMix (0.35f);
    }

    for (auto* c : { &left, &leftAlone })
    {
        c->setRate (0.7f);
        c->setCentreDelay (7.0f);
    }

    for (auto* c : { &right, &rightAlone })
    {
        c->setRate (0.82f);
        c->setCentreDelay (9.1f);
    }

    const int lengths[] = { 64, 37, 200, 16, 1, 130 };
    int sample = 0;

    for (int block = 0; block < 600; ++block)
    {
        // One channel ramps to new settings while the other stays settled.
        if (block == 300)
            for (auto* c : { &right, &rightAlone })
                c->setRate (2.5f);

        const auto n = lengths[block % 6];
        std::vector<float> l ((size_t) n), r ((size_t) n);

        for (int i = 0; i < n; ++i, ++sample)
        {
            l[(size_t) i] = (float) std::sin (sample * 0.031);
            r[(size_t) i] = (float) std::sin (sample * 0.017 + 1.0);
        }

        auto lAlone = l, rAlone = r;
        hxv::SynthChorus::processPair (left, l.data(), right, r.data(), n);
        leftAlone.process (lAlone.data(), n);
        rightAlone.process (rAlone.data(), n);

        ASSERT_EQ (l, lAlone) << "block " << block;
        ASSERT_EQ (r, rAlone) << "block " << block;
    }
}

// The settled chorus reads its taps and writes its line as runs where a stretch allows (one whole
// delay, no wrap round the line) and place by place elsewhere. Both roads must keep the bits the
// chorus gave before it had two: sweeps that cross whole samples inside stretches, at full and
// shallow depth, with feedback of either sign, over runs that put the wrap at changing places.
TEST (SynthChorus, SettledSweepsRenderToTheBitsTakenBefore)
{
    struct Case
    {
        double sampleRate;
        float rate, depth, centreMs, feedback;
        std::uint64_t hash;
    };

    // Taken from the renders before the settled chorus read its taps as runs.
    const Case cases[] = {
        { 48000.0, 0.55f, 0.22f, 8.5f, 0.08f, 0x12d94d3310f0bca8ull },  { 48000.0, 4.0f, 1.0f, 2.0f, -0.5f, 0xdb08a3ea12402e76ull },
        { 44100.0, 0.44f, 0.6f, 12.0f, 0.3f, 0x9c1886f6bfbd8d42ull },   { 96000.0, 1.17f, 0.35f, 35.0f, 0.0f, 0x2310faf0cfccac20ull },
        { 32000.0, 9.0f, 1.0f, 3.0f, 0.5f, 0xeb40513bb9e0ebd6ull },
    };
    const int lengths[] = { 64, 37, 200, 16, 1, 130 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.rate) + " Hz sweep");
        hxv::SynthChorus chorus;
        chorus.prepare (c.sampleRate);
        chorus.setRate (c.rate);
        chorus.setDepth (c.depth);
        chorus.setCentreDelay (c.centreMs);
        chorus.setFeedback (c.feedback);
        chorus.setMix (0.4f);
        chorus.reset(); // settled from the first sample

        juce::AudioBuffer<float> rendered (1, 60000);
        auto* samples = rendered.getWritePointer (0);

        for (int i = 0; i < rendered.getNumSamples(); ++i)
            samples[i] = (float) (0.5 * std::sin (i * 0.031) + 0.3 * std::sin (i * 0.0071 + 1.0));

        for (int done = 0, block = 0; done < rendered.getNumSamples(); ++block)
        {
            const auto n = std::min (lengths[block % 6], rendered.getNumSamples() - done);
            chorus.process (samples + done, n);
            done += n;
        }

        const auto hash = testsupport::sampleBitsHash (rendered);
        EXPECT_EQ (hash, c.hash) << "now 0x" << juce::String::toHexString ((juce::int64) hash);
    }
}
