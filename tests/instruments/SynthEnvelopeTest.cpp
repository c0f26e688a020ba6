/*
 * Runs scripted notes through the synthesiser's envelope and compares what comes out with a
 * reference, exactly. The first test sets stepping and filling against juce::ADSR; the other two
 * then take an envelope filled alone as the reference for eight lanes at once and for the filter
 * envelope means. Events are applied between runs, to the tested envelopes and their references
 * alike, before either produces the next samples. All of the tests share one table of cases.
 */
#include "instruments/SynthEnvelopeMeans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

// The voices' envelope must give the framework ADSR's values sample for sample, through every stage
// and the events that cut one short, whether it is stepped a sample at a time or filled a run at once.
namespace
{
struct Event
{
    // The sample from which the event is due. It takes effect at the first run that starts there
    // or later: 700 in runs of 64 lands on 704.
    int at;
    enum Kind
    {
        on,
        off,
        parameters
    } kind;
    // Read only for a parameters event; the other kinds leave it at its defaults.
    juce::ADSR::Parameters changed {};
};

struct Case
{
    const char* name;
    juce::ADSR::Parameters start;
    std::vector<Event> events;
};

// Events must be in order of time, since the tests stop at the first one not yet due. Times are in
// seconds at 48000 Hz: the second case's attack of 0.05 would last 2400 samples, so a release at
// 700 cuts it short.
const Case cases[] = {
    { "a full note", { 0.01f, 0.02f, 0.6f, 0.03f }, { { 0, Event::on }, { 3000, Event::off } } },
    { "released in its attack", { 0.05f, 0.02f, 0.6f, 0.01f }, { { 0, Event::on }, { 700, Event::off } } },
    { "released in its decay", { 0.001f, 0.2f, 0.3f, 0.02f }, { { 0, Event::on }, { 900, Event::off } } },
    { "no attack or decay", { 0.0f, 0.0f, 0.8f, 0.01f }, { { 5, Event::on }, { 400, Event::off } } },
    { "no attack, full sustain", { 0.0f, 0.1f, 1.0f, 0.0f }, { { 0, Event::on }, { 500, Event::off } } },
    { "struck again while releasing", { 0.004f, 0.01f, 0.5f, 0.1f },
      { { 0, Event::on }, { 800, Event::off }, { 1500, Event::on }, { 2600, Event::off } } },
    { "sustain moved while held", { 0.002f, 0.01f, 0.5f, 0.02f },
      { { 0, Event::on }, { 1200, Event::parameters, { 0.002f, 0.01f, 0.2f, 0.02f } }, { 2000, Event::off } } },
    { "attack removed while rising", { 0.1f, 0.01f, 0.5f, 0.02f },
      { { 0, Event::on }, { 300, Event::parameters, { 0.0f, 0.01f, 0.5f, 0.02f } }, { 2000, Event::off } } },
};

// A template, so that juce::ADSR and the synthesiser's envelope receive the same calls from one
// script.
template <typename Envelope>
void apply (Envelope& e, const Event& event)
{
    if (event.kind == Event::on)
        e.noteOn();
    else if (event.kind == Event::off)
        e.noteOff();
    else
        e.setParameters (event.changed);
}
} // namespace

TEST (SynthEnvelope, GivesTheFrameworkEnvelopeSampleForSample)
{
    // Long enough for each case to fall silent, which the last check of the test relies on. The
    // latest to end is released at 2600 and takes 0.1 s, or 4800 samples, so it finishes near
    // 7400.
    constexpr int length = 9000;

    for (const auto& c : cases)
        for (const auto run : { 1, 5, 16, 64 })
        {
            SCOPED_TRACE (juce::String (c.name) + " in runs of " + juce::String (run));
            juce::ADSR reference;
            hxv::SynthEnvelope stepped, filled;

            for (auto* e : { &stepped, &filled })
            {
                e->setSampleRate (48000.0);
                e->setParameters (c.start);
            }

            reference.setSampleRate (48000.0);
            reference.setParameters (c.start);
            size_t next = 0;
            int mismatches = 0;

            for (int first = 0; first < length; first += run)
            {
                // A while rather than an if, as one long run may have passed several events.
                while (next < c.events.size() && c.events[next].at <= first)
                {
                    apply (reference, c.events[next]);
                    apply (stepped, c.events[next]);
                    apply (filled, c.events[next]);
                    ++next;
                }

                // The buffer must hold the longest run in the list above, 64.
                float values[64];
                filled.fill (values, run);

                for (int i = 0; i < run; ++i)
                {
                    const auto expected = reference.getNextSample();
                    // Each sample can add two, one for the stepped envelope and one for the filled
                    // one.
                    mismatches += (stepped.getNextSample() != expected) + (values[i] != expected);
                }

                // The active state must change in the same run as the reference's, or a voice
                // could stop early or sound on after its note.
                ASSERT_EQ (filled.isActive(), reference.isActive()) << "at " << first;
                ASSERT_EQ (stepped.isActive(), reference.isActive()) << "at " << first;
            }

            EXPECT_EQ (mismatches, 0);
            EXPECT_FALSE (reference.isActive());
        }
}

TEST (SynthEnvelope, EnvelopesInLanesGiveTheValuesOfTheirOwnFills)
{
    constexpr int length = 9000;
    constexpr int numCases = (int) std::size (cases);
    static_assert (numCases <= 8);
    const auto bitsOf = [] (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    };

    // Every case in a lane of its own, so that runs mix stages and some lanes change stage in a run
    // while others hold; fewer envelopes than lanes leave the rest silent.
    for (const auto numEnvelopes : { numCases, 3 })
        for (const auto run : { 1, 5, 16, 37, 64 })
        {
            SCOPED_TRACE (juce::String (numEnvelopes) + " envelopes in runs of " + juce::String (run));
            hxv::SynthEnvelope inLanes[8], filled[8];
            // Only the first numEnvelopes pointers are set, so the count passed to fillLanes must
            // not be larger.
            hxv::SynthEnvelope* lanes[8];
            size_t next[8] {};
            int mismatches = 0;

            for (int n = 0; n < numEnvelopes; ++n)
            {
                for (auto* e : { &inLanes[n], &filled[n] })
                {
                    e->setSampleRate (48000.0);
                    e->setParameters (cases[n].start);
                }

                lanes[n] = &inLanes[n];
            }

            for (int first = 0; first < length; first += run)
            {
                for (int n = 0; n < numEnvelopes; ++n)
                {
                    const auto& events = cases[n].events;

                    for (; next[n] < events.size() && events[next[n]].at <= first; ++next[n])
                    {
                        apply (inLanes[n], events[next[n]]);
                        apply (filled[n], events[next[n]]);
                    }
                }

                // One row per sample with the eight lanes side by side, so envelope n is read down
                // column n. A row is 32 bytes, which the alignment matches.
                alignas (32) float values[64][8];
                hxv::SynthEnvelope::fillLanes (lanes, numEnvelopes, run, values);

                for (int n = 0; n < 8; ++n)
                {
                    // Starts as zeros, which remain the expected values for lanes without an
                    // envelope; compared as bits, those must be +0.0.
                    float expected[64] {};

                    if (n < numEnvelopes)
                        filled[n].fill (expected, run);

                    for (int i = 0; i < run; ++i)
                        mismatches += bitsOf (values[i][n]) != bitsOf (expected[i]);

                    if (n < numEnvelopes)
                    {
                        ASSERT_EQ (inLanes[n].isActive(), filled[n].isActive()) << cases[n].name << " at " << first;
                    }
                }
            }

            EXPECT_EQ (mismatches, 0);
        }
}

// The voice loops take each voice's filter envelope mean over a run, eight voices side by side: the
// means must be the sums in sample order of each envelope filled alone, for more voices than lanes too.
TEST (SynthEnvelope, FilterEnvelopeMeansInLanesAreEachEnvelopesOwnMean)
{
    constexpr int length = 9000, numCases = (int) std::size (cases);

    for (const int numVoices : { 3, numCases, 12 })
        for (const auto run : { 1, 5, 16 })
        {
            SCOPED_TRACE (juce::String (numVoices) + " voices in runs of " + juce::String (run));
            std::vector<hxv::SynthVoice> together ((size_t) numVoices);
            std::vector<hxv::SynthEnvelope> alone ((size_t) numVoices);
            std::vector<hxv::SynthVoice*> voices;
            std::vector<size_t> next ((size_t) numVoices);
            int mismatches = 0;

            for (int n = 0; n < numVoices; ++n)
            {
                for (auto* e : { &together[(size_t) n].filterEnvelope, &alone[(size_t) n] })
                {
                    e->setSampleRate (48000.0);
                    // Twelve voices are more than there are cases, so voices 8 to 11 repeat cases
                    // 0 to 3.
                    e->setParameters (cases[n % numCases].start);
                }

                // The pointers stay valid because the vector has its full size from the start and
                // never grows.
                voices.push_back (&together[(size_t) n]);
            }

            for (int first = 0; first < length; first += run)
            {
                for (int n = 0; n < numVoices; ++n)
                    for (const auto& events = cases[n % numCases].events;
                         next[(size_t) n] < events.size() && events[next[(size_t) n]].at <= first; ++next[(size_t) n])
                        for (auto* e : { &together[(size_t) n].filterEnvelope, &alone[(size_t) n] })
                            apply (*e, events[next[(size_t) n]]);

                // One mean per voice, so it must hold at least the largest voice count, 12.
                float means[16];
                hxv::filterEnvelopeMeans<16> (voices.data(), numVoices, run, means);

                for (int n = 0; n < numVoices; ++n)
                {
                    float values[16], sum = 0.0f;
                    alone[(size_t) n].fill (values, run);

                    // Added in sample order and divided once afterwards, because another order of
                    // float additions could round to different last bits.
                    for (int i = 0; i < run; ++i)
                        sum += values[i];

                    const auto expected = sum / (float) run;
                    mismatches += std::memcmp (&means[n], &expected, sizeof (float)) != 0;
                }
            }

            EXPECT_EQ (mismatches, 0);
        }
}
