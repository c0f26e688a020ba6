/*
 * Renders synthetic signals through the transient shaper and compares the result with an untouched
 * copy of the input or with another run. Level ratios over chosen windows show what the gain did,
 * while getLastGainDb and getAppliedSidechainHz show the state the processor was left in.
 * Parameters are set before prepareToPlay, except where a test is about a prepared processor
 * taking a new side-chain frequency.
 */
#include "ProcessorTestSupport.h"

#include "dsp/TransientShaperProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Silence, then a steady tone from the given sample on.
juce::AudioBuffer<float> makeStep (int samples, int onset, double rate)
{
    auto buffer = dsptest::makeSine (2, samples, 1000.0, rate, 0.5f);

    for (int ch = 0; ch < 2; ++ch)
        buffer.clear (ch, 0, onset);

    return buffer;
}
} // namespace

TEST (TransientShaperProcessor, NeutralSettingsLeaveTheSignal)
{
    Audio::TransientShaperProcessor shaper;
    // Only the side-chain frequency moves here. With both gains left at their defaults, it must
    // not alter a single sample.
    shaper.setParameter ("sc_hpf_hz", 200.0f);
    shaper.prepareToPlay (48000.0, 256);
    auto buffer = makeStep (9600, 1000, 48000.0);
    const auto input = buffer;
    // 9600 samples are not a multiple of 101 (95 blocks leave 5 over), so the result must not
    // depend on even block sizes.
    dsptest::render (shaper, buffer, 101);
    EXPECT_TRUE (dsptest::identical (buffer, input, 0));
    EXPECT_TRUE (dsptest::identical (buffer, input, 1));
}

TEST (TransientShaperProcessor, AttackBoostRisesAtTheOnsetAndSettles)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        for (float sidechain : { 20.0f, 150.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, side chain " + juce::String (sidechain));
            Audio::TransientShaperProcessor shaper;
            shaper.setParameter ("attack_db", 12.0f);
            shaper.setParameter ("sc_hpf_hz", sidechain);
            shaper.prepareToPlay (rate, 512);

            const int onset = (int) (0.1 * rate), window = (int) (0.02 * rate);
            auto buffer = makeStep ((int) rate, onset, rate);
            const auto input = buffer;
            juce::MidiBuffer midi;

            // Both views point into buffer's own memory, so processing them writes the result
            // straight into buffer. The split puts the end of the first call 20 ms after the
            // onset, where the gain is read while the boost is still up.
            juce::AudioBuffer<float> attackPart (buffer.getArrayOfWritePointers(), 2, 0, onset + window);
            shaper.processBlock (attackPart, midi);
            EXPECT_GT (shaper.getLastGainDb(), 6.0f);

            juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, onset + window, (int) rate - onset - window);
            shaper.processBlock (rest, midi);

            // Dividing by the input's level over the same window cancels the tone's own level and
            // leaves the gain: 3 dB is a ratio of about 1.41.
            const double onsetGain = dsptest::rms (buffer, 0, onset, onset + window) / dsptest::rms (input, 0, onset, onset + window);
            const double lateGain = dsptest::rms (buffer, 0, (int) rate - window, (int) rate) / dsptest::rms (input, 0, (int) rate - window, (int) rate);
            EXPECT_GT (juce::Decibels::gainToDecibels (onsetGain), 3.0);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (lateGain), 0.0, 0.5);
        }
    }
}

TEST (TransientShaperProcessor, SustainCutLowersTheTail)
{
    Audio::TransientShaperProcessor shaper;
    shaper.setParameter ("sustain_db", -12.0f);
    shaper.prepareToPlay (48000.0, 256);

    // A decaying burst: the sustain envelope holds above the fast one on the tail.
    auto buffer = dsptest::makeSine (1, 48000, 500.0, 48000.0, 0.8f);

    // The level falls by a factor of e every 4800 samples, so the window checked below runs from
    // about 8 % of the start level (sample 12000) to under 1 % (sample 24000).
    for (int i = 0; i < 48000; ++i)
        buffer.setSample (0, i, buffer.getSample (0, i) * (float) std::exp (-i / 4800.0));

    const auto input = buffer;
    dsptest::render (shaper, buffer, 256);
    EXPECT_LT (dsptest::rms (buffer, 0, 12000, 24000), 0.8 * dsptest::rms (input, 0, 12000, 24000));
    EXPECT_LT (shaper.getLastGainDb(), -1.0f);
}

TEST (TransientShaperProcessor, SideChainRedesignsOnlyOnRealChanges)
{
    struct Step
    {
        float requested;
        double applied;
    };

    Audio::TransientShaperProcessor shaper;
    shaper.prepareToPlay (48000.0, 64);
    auto buffer = dsptest::makeNoise (2, 64, 0.1f);
    juce::MidiBuffer midi;

    // The tolerance counts from the applied frequency, not from the last request: 100.2 is 0.2 Hz
    // away and changes nothing, while 100.3 is only 0.1 above that request but 0.3 from the
    // applied 100 and so redesigns. The steps depend on their order.
    for (auto step : { Step { 100.0f, 100.0 }, Step { 100.2f, 100.0 }, Step { 100.3f, 100.3 }, Step { 21.0f, 21.0 }, Step { 20.0f, 20.0 } })
    {
        SCOPED_TRACE (step.requested);
        shaper.setParameter ("sc_hpf_hz", step.requested);
        shaper.processBlock (buffer, midi);
        EXPECT_NEAR (shaper.getAppliedSidechainHz(), step.applied, 1e-4);
    }
}

TEST (TransientShaperProcessor, SideChainSwitchFollowsTheRequestedFrequency)
{
    // 20.4 Hz is applied; 20.6 Hz is within the redesign tolerance, so the filters stay at 20.4 Hz,
    // but the request is above 20.5 Hz and so the side chain must be on.
    auto run = [] (std::initializer_list<float> requests)
    {
        Audio::TransientShaperProcessor shaper;
        shaper.setParameter ("attack_db", 12.0f);
        auto requested = requests.begin();
        // The first request comes before prepareToPlay and any others after it, so the list must
        // hold at least one value.
        shaper.setParameter ("sc_hpf_hz", *requested++);
        shaper.prepareToPlay (48000.0, 512);

        for (; requested != requests.end(); ++requested)
            shaper.setParameter ("sc_hpf_hz", *requested);

        auto buffer = makeStep (24000, 4800, 48000.0);
        dsptest::render (shaper, buffer, 512);
        return buffer;
    };

    const auto moved = run ({ 20.4f, 20.6f });
    const auto active = run ({ 20.6f });
    const auto inactive = run ({ 20.0f });

    EXPECT_NEAR (dsptest::rms (moved, 0, 4800, 6000), dsptest::rms (active, 0, 4800, 6000), 1e-4);
    // Shows that the side chain makes a measurable difference here; without it the comparison
    // above could pass with the switch in either position.
    EXPECT_GT (std::abs (dsptest::rms (moved, 0, 4800, 6000) - dsptest::rms (inactive, 0, 4800, 6000)), 1e-3);
}
