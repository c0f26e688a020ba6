/*
 * Checks the built-in tonal targets and the calculations made with them. The built-in table is
 * compared with its expected corridors and crests, and its centres must average zero over the
 * middle bands. Further tests turn genre text into a profile id, blend two profiles, read a curve
 * between its bands and derive equaliser gains from the gap between a measured and a target curve.
 * The helper builtIn looks profiles up in one list shared by the tests, so they must treat it as
 * read-only.
 */
#include "dsp/DynamicEq.h"
#include "dsp/ReferenceProfile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hxv;

namespace
{
const ReferenceProfile& builtIn (const juce::String& id)
{
    // The list is static because references into it are returned; a local one would leave them
    // dangling.
    static const auto profiles = builtInProfiles();
    for (const auto& p : profiles)
        if (p.id == id)
            return p;
    // This failure does not stop the test, so a valid reference still has to be returned,
    // whichever profile it is.
    ADD_FAILURE() << "no built-in profile " << id;
    return profiles.front();
}
} // namespace

TEST (ReferenceProfileTest, NineBuiltInProfilesInOrder)
{
    struct Expected
    {
        const char *id, *name, *category;
        // The first three are the corridor's half width in the low, middle and high range; the
        // last is the target crest.
        float low, mid, high, crest;
    };
    const Expected expected[] = {
        { "modern", "Modern", "Reference", 3.2f, 2.5f, 3.4f, 10.5f },
        { "hip_hop", "Hip-Hop / Trap", "Urban", 3.5f, 2.6f, 3.5f, 9.0f },
        { "rnb_soul", "R&B / Neo-Soul", "Urban", 3.2f, 2.5f, 3.4f, 10.0f },
        { "bass_heavy", "Bass Heavy / EDM", "Electronic", 3.6f, 2.7f, 3.6f, 8.5f },
        { "pop", "Pop / Radio", "Pop", 3.0f, 2.4f, 3.2f, 10.2f },
        { "rock", "Rock / Indie", "Band", 3.2f, 2.5f, 3.5f, 11.5f },
        { "jazz", "Jazz / Acoustic", "Acoustic", 3.4f, 2.8f, 3.8f, 14.0f },
        { "orchestral", "Orchestral", "Acoustic", 3.8f, 3.0f, 4.2f, 15.0f },
        { "lofi", "Lo-Fi / Chill", "Chill", 3.4f, 2.8f, 4.0f, 11.2f },
    };

    const auto profiles = builtInProfiles();
    // This must stop the test on a mismatch, because the loop indexes the expected table by the
    // profile count.
    ASSERT_EQ (profiles.size(), std::size (expected));
    const auto& centres = TonalBalanceAnalyser::thirdOctaveCentres();

    for (size_t i = 0; i < profiles.size(); ++i)
    {
        const auto& p = profiles[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.id, juce::String (e.id));
        EXPECT_EQ (p.name, juce::String::fromUTF8 (e.name));
        EXPECT_EQ (p.category, juce::String (e.category));
        EXPECT_FALSE (p.isCustom);
        EXPECT_FLOAT_EQ (p.targetLowEndCrestDb, e.crest);

        // Twenty bands, 6 to 25, serve as the zero reference, so profiles differ in shape and not
        // in overall level.
        double mean = 0.0;
        for (int b = 6; b <= 25; ++b)
            mean += p.centerDb[(size_t) b];
        EXPECT_NEAR (mean / 20.0, 0.0, 1.0e-5);

        for (size_t b = 0; b < 31; ++b)
        {
            // Both comparisons are strict: the band at 250 Hz takes the middle tolerance, and the
            // one at 6300 Hz already takes the high one. This split is not the broad-band split,
            // where the 6300 Hz band still belongs to the third group.
            const float tolerance = centres[b] < 250.0f ? e.low : (centres[b] > 6000.0f ? e.high : e.mid);
            EXPECT_NEAR (p.maxDb[b] - p.centerDb[b], tolerance, 1.0e-5) << "band " << b;
            EXPECT_NEAR (p.centerDb[b] - p.minDb[b], tolerance, 1.0e-5) << "band " << b;
        }

        // Broad tables are the means over their member bands.
        const std::pair<int, int> members[] = { { 0, 10 }, { 11, 19 }, { 20, 25 }, { 26, 30 } };
        for (size_t broad = 0; broad < 4; ++broad)
        {
            double sum = 0.0;
            for (int b = members[broad].first; b <= members[broad].second; ++b)
                sum += p.centerDb[(size_t) b];
            // Both ends are included, so the first group has 10 - 0 + 1 = 11 members.
            EXPECT_NEAR (p.broadCenterDb[broad], sum / (members[broad].second - members[broad].first + 1), 1.0e-5);
        }
    }

    // "modern" at 80 Hz: 2.0 minus the mid-band mean of 0.2, low tolerance below 250 Hz.
    const auto& modern = builtIn ("modern");
    EXPECT_NEAR (modern.centerDb[6], 1.8f, 1.0e-5f);
    EXPECT_NEAR (modern.minDb[6], 1.8f - 3.2f, 1.0e-5f);
    EXPECT_NEAR (modern.maxDb[11] - modern.centerDb[11], 2.5f, 1.0e-5f);
}

TEST (ReferenceProfileTest, GenreTextPicksATarget)
{
    // Several texts match more than one target, which pins the order of the tests: "Lo-Fi Hip Hop"
    // and "ambient trap" go to lofi before hip_hop, and "neo soul trap" goes to rnb_soul. Case
    // does not matter, but punctuation can: "g_funk" is hip_hop, while "g-funk" ends up as pop.
    // Blank or unmatched text gives modern.
    const std::pair<const char*, const char*> cases[] = {
        { "", "modern" },
        { "   ", "modern" },
        { "Lo-Fi Hip Hop", "lofi" },
        { "ambient trap", "lofi" },
        { "Afrobeats", "rnb_soul" },
        { "neo soul trap", "rnb_soul" },
        { "g_funk", "hip_hop" },
        { "GFunk", "hip_hop" },
        { "g-funk", "pop" },
        { "Boom Bap", "hip_hop" },
        { "Deep House", "bass_heavy" },
        { "drum and bass", "bass_heavy" },
        { "Ethio-jazz", "jazz" },
        { "Cinematic", "orchestral" },
        { "indie rock", "rock" },
        { "Synthwave", "pop" },
        { "K-Pop", "pop" },
        { "polka", "modern" },
    };
    for (const auto& [genre, id] : cases)
        EXPECT_EQ (profileIdForGenre (genre), juce::String (id)) << "genre \"" << genre << "\"";
}

TEST (ReferenceProfileTest, BlendMovesBetweenTwoTargets)
{
    const auto& modern = builtIn ("modern");
    const auto& lofi = builtIn ("lofi");

    const auto half = blendProfiles (modern, lofi, 0.5f);
    EXPECT_EQ (half.id, juce::String ("modern_blend_lofi"));
    EXPECT_EQ (half.name, juce::String ("Modern <-> Lo-Fi / Chill"));
    EXPECT_EQ (half.category, juce::String ("Blended"));
    EXPECT_FALSE (half.isCustom);
    // Crests blend like the bands: halfway between 10.5 and 11.2 is 10.85.
    EXPECT_NEAR (half.targetLowEndCrestDb, (10.5f + 11.2f) / 2.0f, 1.0e-5f);
    for (size_t b = 0; b < 31; ++b)
    {
        EXPECT_NEAR (half.centerDb[b], (modern.centerDb[b] + lofi.centerDb[b]) / 2.0f, 1.0e-5f);
        EXPECT_NEAR (half.minDb[b], (modern.minDb[b] + lofi.minDb[b]) / 2.0f, 1.0e-5f);
        EXPECT_NEAR (half.maxDb[b], (modern.maxDb[b] + lofi.maxDb[b]) / 2.0f, 1.0e-5f);
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (half.broadMaxDb[i], (modern.broadMaxDb[i] + lofi.broadMaxDb[i]) / 2.0f, 1.0e-5f);

    // Positions outside 0 to 1 are limited to the ends. At an end, or as close to it as 0.00005,
    // the result carries that profile's own id and name instead of a blended one.
    struct EndCase
    {
        float t;
        const ReferenceProfile* expected;
    };
    for (const auto& c : { EndCase { 0.00005f, &modern }, EndCase { -3.0f, &modern }, EndCase { 0.99995f, &lofi },
                           EndCase { 7.0f, &lofi } })
    {
        SCOPED_TRACE ("t = " + std::to_string (c.t));
        const auto p = blendProfiles (modern, lofi, c.t);
        EXPECT_EQ (p.id, c.expected->id);
        EXPECT_EQ (p.name, c.expected->name);
        EXPECT_EQ (p.centerDb, c.expected->centerDb);
        EXPECT_EQ (p.maxDb, c.expected->maxDb);
    }

    // One custom side is enough, even though 0.3 lies nearer to the built-in side.
    auto custom = lofi;
    custom.isCustom = true;
    EXPECT_TRUE (blendProfiles (modern, custom, 0.3f).isCustom);
}

TEST (ReferenceProfileTest, CurveValueInterpolatesInLogFrequency)
{
    // The values rise by 2 per band, from -7 to 53, so being one band off gives an error far above
    // the tolerance.
    ReferenceProfile::BandArray table {};
    for (size_t b = 0; b < 31; ++b)
        table[b] = (float) b * 2.0f - 7.0f;

    // 22.3607 is the square root of 20 times 25, the midpoint on a logarithmic scale, and must
    // read -6. Interpolating over plain hertz would miss it by more than the tolerance. Below 20
    // Hz and above 20 kHz the end values are held.
    const std::pair<float, float> cases[] = {
        { 10.0f, table[0] },
        { 20.0f, table[0] },
        { 22.3607f, (table[0] + table[1]) / 2.0f },
        { 1000.0f, table[17] },
        { 20000.0f, table[30] },
        { 28000.0f, table[30] },
    };
    for (const auto& [hz, expected] : cases)
        EXPECT_NEAR (curveValueAt (table, hz), expected, 1.0e-3f) << hz << " Hz";
}

TEST (ReferenceProfileTest, AutoMatchSuggestsGentleStepsTowardTheTarget)
{
    const auto& modern = builtIn ("modern");
    DynamicEq eq;
    std::array<float, 6> frequencies {};
    for (int i = 0; i < 6; ++i)
        frequencies[(size_t) i] = eq.getBand (i).frequencyHz;

    struct Case
    {
        float offsetDb; // measured minus target, everywhere
        float largestStep;
        float expected;
    };
    // The corridor of "modern" is between 2.5 and 3.4 dB to each side, so a gap of 2 is inside it
    // in every band and a gap of 4 outside: 2 x 0.25 = 0.5 and 4 x 0.65 = 2.6. For a gap of 10 the
    // 6.5 is cut to the step in force. A measurement above the target gives a negative gain.
    const Case cases[] = {
        { 0.0f, 3.5f, 0.0f },
        { -2.0f, 3.5f, 0.5f },   // inside the corridor: a quarter of the gap
        { -4.0f, 3.5f, 2.6f },   // outside: 0.65 of the gap
        { -10.0f, 3.5f, 3.5f },  // limited to the largest step
        { 4.0f, 3.5f, -2.6f },
        { -10.0f, 10.0f, 6.0f }, // the largest step is at most 6 dB
        { -4.0f, 0.1f, 0.5f },   // and at least 0.5 dB
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("offset " + std::to_string (c.offsetDb) + ", step " + std::to_string (c.largestStep));
        // The offset is the same in all bands, so the gap is the same at whatever frequencies the
        // equaliser's bands sit.
        auto measured = modern.centerDb;
        for (auto& v : measured)
            v += c.offsetDb;
        const auto gains = suggestAutoMatchGains (measured, modern, frequencies, c.largestStep);
        for (size_t i = 0; i < gains.size(); ++i)
            EXPECT_NEAR (gains[i], c.expected, 1.0e-4f) << "band at " << frequencies[i] << " Hz";
    }
}
