#include "instruments/SynthEnvelope.h"
#include "instruments/SynthEnvelopeMeans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

// The voices' envelope must give the framework ADSR's values sample for sample, through every stage
// and the events that cut one short, whether it is stepped a sample at a time or filled a run at once.
namespace
{
struct Event
{
    int at;
    enum Kind
    {
        on,
        off,
        parameters
    } kind;
    juce::ADSR::Parameters changed {};
};

struct Case
{
    const char* name;
    juce::ADSR::Parameters start;
    std::vector<Event> events;
};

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
                while (next < c.events.size() && c.events[next].at <= first)
                {
                    apply (reference, c.events[next]);
                    apply (stepped, c.events[next]);
                    apply (filled, c.events[next]);
                    ++next;
                }

                float values[64];
                filled.fill (values, run);

                for (int i = 0; i < run; ++i)
                {
                    const auto expected = reference.getNextSample();
                    mismatches += (stepped.getNextSample() != expected) + (values[i] != expected);
                }

                ASSERT_EQ (filled.isActive(), reference.isActive()) << "at " << first;
                ASSERT_EQ (stepped.isActive(), reference.isActive()) << "at " << first;
            }

            EXPECT_EQ (mismatches, 0);
            EXPECT_FALSE (reference.isActive());
        }
}

// The voice loops step up to eight envelopes side by side, each case above in a lane of its own: every
// lane must give the bits the envelope gives filled alone, its stage ending inside a run or not, with
// zeros past the last lane, and the filter envelopes' means must be the ones taken one by one.
TEST (SynthEnvelope, EnvelopesSideBySideGiveTheBitsOfEachAlone)
{
    constexpr int length = 9000, width = 8;
    static_assert (std::size (cases) == width);

    for (const int numEnvelopes : { 3, width })
        for (const auto run : { 1, 5, 16 })
        {
            SCOPED_TRACE (juce::String (numEnvelopes) + " envelopes in runs of " + juce::String (run));
            std::vector<hxv::SynthVoice> alone (width), together (width), meansAlone (width), meansTogether (width);
            hxv::SynthVoice* voicesAlone[width];
            hxv::SynthVoice* voicesTogether[width];
            hxv::SynthEnvelope* lanes[width];

            for (int k = 0; k < width; ++k)
            {
                for (auto* v : { &alone[(size_t) k], &together[(size_t) k], &meansAlone[(size_t) k], &meansTogether[(size_t) k] })
                {
                    v->filterEnvelope.setSampleRate (48000.0);
                    v->filterEnvelope.setParameters (cases[k].start);
                }

                lanes[k] = &together[(size_t) k].filterEnvelope;
                voicesAlone[k] = &meansAlone[(size_t) k];
                voicesTogether[k] = &meansTogether[(size_t) k];
            }

            size_t next[width] {};
            int mismatches = 0, meanMismatches = 0;

            for (int first = 0; first < length; first += run)
            {
                for (int k = 0; k < numEnvelopes; ++k)
                    for (; next[k] < cases[k].events.size() && cases[k].events[next[k]].at <= first; ++next[k])
                        for (auto* v : { &alone[(size_t) k], &together[(size_t) k], &meansAlone[(size_t) k], &meansTogether[(size_t) k] })
                            apply (v->filterEnvelope, cases[k].events[next[k]]);

                alignas (32) float values[16][width];
                hxv::fillEnvelopeLanes<16> (lanes, numEnvelopes, run, values);

                for (int k = 0; k < width; ++k)
                {
                    float expected[16] {};
                    if (k < numEnvelopes)
                        alone[(size_t) k].filterEnvelope.fill (expected, run);

                    for (int i = 0; i < run; ++i)
                        mismatches += std::memcmp (&values[i][k], &expected[i], sizeof (float)) != 0;
                }

                float means[width], expectedMeans[width];
                hxv::filterEnvelopeMeans<16, width> (voicesAlone, numEnvelopes, run, expectedMeans);
                hxv::filterEnvelopeMeansInLanes<16> (voicesTogether, numEnvelopes, run, means);
                meanMismatches += std::memcmp (means, expectedMeans, sizeof (float) * (size_t) numEnvelopes) != 0;
            }

            EXPECT_EQ (mismatches, 0);
            EXPECT_EQ (meanMismatches, 0);

            for (int k = 0; k < numEnvelopes; ++k)
                EXPECT_FALSE (together[(size_t) k].filterEnvelope.isActive()) << cases[k].name;
        }
}
