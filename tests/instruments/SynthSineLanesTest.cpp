#include "instruments/SynthSineLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The FM voices keep their phases as single-precision fractions of a cycle and take their sines in
// lanes: the fractions must be the phase less its whole cycles, and the sines must match std::sin
// over the reduction borders, negative phases, the offsets a deep modulation index adds, and the
// phases far from zero that a long note's running sums reach.
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<double> phasesToCheck()
{
    const double borders[] = { 0.0, 0.25, 0.5, 0.75, 1.0, -0.25, -0.5, -0.75, -1.0, 1.0e-12, 0.2499999, 0.2500001,
                               0.4999999, 0.5000001, 123.375, -77.6, 1.0e6 + 0.3, 3.0e9 + 0.8 };
    std::vector<double> phases (std::begin (borders), std::end (borders));

    for (int step = -6000; step <= 6000; ++step)
        phases.push_back (step * 0.00073117);

    while (phases.size() % 8 != 0)
        phases.push_back (0.125);

    return phases;
}
} // namespace

TEST (SynthSineLanes, CycleFractionsAreThePhaseLessItsNearestWholeCycles)
{
    const auto phases = phasesToCheck();
    std::vector<float> fractions (phases.size());
    hxv::synthdsp::cycleFractionsOf (phases.data(), fractions.data(), (int) phases.size());

    for (size_t i = 0; i < phases.size(); ++i)
    {
        const auto expected = phases[i] - std::nearbyint (phases[i]);
        ASSERT_NEAR (fractions[i], expected, 6.0e-8) << "at " << phases[i];
        ASSERT_LE (std::abs (fractions[i]), 0.5f) << "at " << phases[i];
    }
}

TEST (SynthSineLanes, SinesMatchTheLibraryWithinTheirFigures)
{
    struct Case
    {
        float offset;    // what a modulator adds to the carrier's fraction
        double largest;  // the error allowed: the float phase's own rounding grows with its size
    };
    const Case cases[] = { { 0.0f, 2.5e-7 }, { 0.83f, 2.5e-7 }, { -1.37f, 4.0e-7 }, { 5.6f, 3.5e-6 } };

    const auto phases = phasesToCheck();
    std::vector<float> fractions (phases.size()), x (phases.size()), sines (phases.size());
    hxv::synthdsp::cycleFractionsOf (phases.data(), fractions.data(), (int) phases.size());

    for (const auto& c : cases)
    {
        for (size_t i = 0; i < phases.size(); ++i)
            x[i] = fractions[i] + c.offset;

        hxv::synthdsp::sin2PiOf (x.data(), sines.data(), (int) x.size());

        for (size_t i = 0; i < phases.size(); ++i)
        {
            const auto expected = std::sin (twoPi * (double) x[i]);
            ASSERT_NEAR (sines[i], expected, c.largest) << "at " << x[i] << ", offset " << c.offset;
            ASSERT_LE (std::abs (sines[i]), 1.0f) << "at " << x[i];
        }
    }
}
