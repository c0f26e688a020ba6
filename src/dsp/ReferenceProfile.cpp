/*
 * Provides the tonal-balance targets and the arithmetic on them. A built-in table of curve shapes
 * is normalised into profiles with a corridor around each band's centre, and the coarser
 * broad-band tables are averaged from those bands, so the band tables must be filled first. A
 * genre text selects one of the built-in ids, two profiles can be mixed into a third, and a curve
 * can be read at any frequency to work out equaliser moves. The functions share only constant
 * tables and hand their results back by value or through the profile passed in.
 */
#include "dsp/ReferenceProfile.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr int numBands = TonalBalanceAnalyser::numThirdOctaveBands;

struct BuiltIn
{
    const char* id;
    const char* name;
    const char* category;
    // The tolerances are half-widths in dB: a band's corridor reaches this far below and above its
    // centre.
    float lowTolerance, midTolerance, highTolerance, lowEndCrest;
    // Only the differences between bands matter, because makeBuiltInProfile subtracts a mean.
    // Adding 1 dB to every entry gives the same profile.
    ReferenceProfile::BandArray shape;
};

// Shapes before normalisation, band 0 (20 Hz) first.
const BuiltIn builtIns[] = {
    { "modern", "Modern", "Reference", 3.2f, 2.5f, 3.4f, 10.5f,
      { -5.5f, -3.5f, -1.5f, 0.5f, 1.8f, 2.2f, 2.0f, 1.5f, 1.0f, 0.5f, 0.0f, -0.4f, -0.6f, -0.5f, -0.3f, -0.1f,
        0.0f, 0.2f, 0.3f, 0.4f, 0.4f, 0.3f, 0.2f, 0.0f, -0.3f, -0.6f, -1.0f, -1.6f, -2.5f, -4.0f, -6.5f } },
    { "hip_hop", "Hip-Hop / Trap", "Urban", 3.5f, 2.6f, 3.5f, 9.0f,
      { -3.0f, -0.5f, 2.2f, 4.2f, 5.0f, 4.6f, 3.6f, 2.4f, 1.2f, 0.0f, -0.8f, -1.5f, -1.8f, -1.6f, -1.2f, -0.8f,
        -0.5f, -0.2f, 0.0f, 0.3f, 0.5f, 0.6f, 0.5f, 0.4f, 0.2f, 0.2f, 0.0f, -0.4f, -1.2f, -2.6f, -5.0f } },
    { "rnb_soul", "R&B / Neo-Soul", "Urban", 3.2f, 2.5f, 3.4f, 10.0f,
      { -4.5f, -2.0f, 0.5f, 2.4f, 3.2f, 3.3f, 2.8f, 2.2f, 1.6f, 1.0f, 0.4f, 0.0f, -0.2f, -0.2f, 0.0f, 0.2f,
        0.3f, 0.4f, 0.5f, 0.4f, 0.2f, 0.0f, -0.3f, -0.6f, -1.0f, -1.4f, -1.8f, -2.4f, -3.4f, -5.0f, -7.5f } },
    { "bass_heavy", "Bass Heavy / EDM", "Electronic", 3.6f, 2.7f, 3.6f, 8.5f,
      { -2.5f, 0.5f, 3.0f, 4.8f, 5.5f, 5.2f, 4.2f, 3.0f, 1.6f, 0.2f, -1.0f, -1.8f, -2.2f, -2.0f, -1.5f, -1.0f,
        -0.5f, 0.0f, 0.4f, 0.7f, 0.9f, 1.0f, 0.9f, 0.8f, 0.6f, 0.4f, 0.0f, -0.5f, -1.4f, -3.0f, -5.5f } },
    { "pop", "Pop / Radio", "Pop", 3.0f, 2.4f, 3.2f, 10.2f,
      { -6.0f, -3.8f, -1.5f, 0.6f, 1.8f, 2.3f, 2.0f, 1.5f, 0.8f, 0.2f, -0.4f, -0.8f, -1.0f, -0.8f, -0.4f, 0.0f,
        0.4f, 0.8f, 1.1f, 1.3f, 1.3f, 1.2f, 1.0f, 0.8f, 0.5f, 0.3f, 0.0f, -0.5f, -1.3f, -2.8f, -5.2f } },
    { "rock", "Rock / Indie", "Band", 3.2f, 2.5f, 3.5f, 11.5f,
      { -8.0f, -6.0f, -3.5f, -1.2f, 0.5f, 1.6f, 2.2f, 2.3f, 2.0f, 1.4f, 0.8f, 0.3f, 0.0f, 0.0f, 0.2f, 0.5f,
        0.8f, 1.0f, 1.1f, 1.1f, 1.0f, 0.8f, 0.5f, 0.2f, -0.2f, -0.7f, -1.3f, -2.2f, -3.5f, -5.4f, -8.0f } },
    { "jazz", "Jazz / Acoustic", "Acoustic", 3.4f, 2.8f, 3.8f, 14.0f,
      { -9.5f, -7.5f, -5.0f, -2.5f, -0.8f, 0.6f, 1.4f, 1.8f, 1.9f, 1.7f, 1.4f, 1.0f, 0.8f, 0.7f, 0.6f, 0.5f,
        0.4f, 0.3f, 0.2f, 0.0f, -0.3f, -0.6f, -1.0f, -1.5f, -2.0f, -2.6f, -3.2f, -4.0f, -5.2f, -7.0f, -9.5f } },
    { "orchestral", "Orchestral", "Acoustic", 3.8f, 3.0f, 4.2f, 15.0f,
      { -10.5f, -8.5f, -6.0f, -3.5f, -1.5f, 0.0f, 0.8f, 1.4f, 1.8f, 1.9f, 1.8f, 1.6f, 1.3f, 1.1f, 1.0f, 0.9f,
        0.7f, 0.5f, 0.2f, -0.1f, -0.5f, -0.9f, -1.4f, -2.0f, -2.7f, -3.5f, -4.3f, -5.4f, -6.8f, -8.6f, -11.0f } },
    { "lofi", "Lo-Fi / Chill", "Chill", 3.4f, 2.8f, 4.0f, 11.2f,
      { -6.5f, -4.2f, -1.8f, 0.5f, 2.0f, 2.8f, 3.0f, 2.8f, 2.4f, 2.0f, 1.6f, 1.2f, 0.9f, 0.6f, 0.4f, 0.2f,
        0.0f, -0.3f, -0.6f, -1.0f, -1.5f, -2.0f, -2.6f, -3.4f, -4.2f, -5.2f, -6.2f, -7.4f, -8.8f, -10.5f, -12.5f } },
};

struct GenreRule
{
    std::initializer_list<const char*> words;
    const char* profileId;
};

// Matches substrings, not whole words, so "rap" is also found in "trap". The comparison is
// case-sensitive, so profileIdForGenre lowers the text first.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (text.contains (w))
            return true;
    return false;
}

float lerp (float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}
} // namespace

ReferenceProfile makeBuiltInProfile (const juce::String& id, const juce::String& name, const juce::String& category,
                                     const ReferenceProfile::BandArray& shape, float lowToleranceDb,
                                     float midToleranceDb, float highToleranceDb, float lowEndCrestDb)
{
    ReferenceProfile p;
    p.id = id;
    p.name = name;
    p.category = category;

    // The mean covers only the normalisation bands, both ends included, hence the + 1 in the
    // divisor. The bands outside that range are still shifted by it, which puts the shape on the
    // same reference as the analyser's levels.
    double mean = 0.0;
    for (int k = TonalBalanceAnalyser::normalisationFirstBand; k <= TonalBalanceAnalyser::normalisationLastBand; ++k)
        mean += shape[(size_t) k];
    mean /= (TonalBalanceAnalyser::normalisationLastBand - TonalBalanceAnalyser::normalisationFirstBand + 1);

    const auto& centres = TonalBalanceAnalyser::thirdOctaveCentres();
    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        // Centres below 250 Hz take the low tolerance and those above 6000 Hz the high one;
        // exactly 250 or 6000 Hz counts as mid.
        const float tolerance = centres[k] < 250.0f ? lowToleranceDb
                                                    : (centres[k] > 6000.0f ? highToleranceDb : midToleranceDb);
        // With a shape value of 2.0, a mean of 0.5 and a tolerance of 2.5, the centre is 1.5 and
        // the corridor runs from -1.0 to 4.0.
        p.centerDb[k] = (float) (shape[k] - mean);
        p.minDb[k] = p.centerDb[k] - tolerance;
        p.maxDb[k] = p.centerDb[k] + tolerance;
    }

    p.isCustom = false;
    p.targetLowEndCrestDb = lowEndCrestDb;
    // Has to follow the loop, since it averages the band tables just filled.
    computeBroadBands (p);
    return p;
}

std::vector<ReferenceProfile> builtInProfiles()
{
    std::vector<ReferenceProfile> list;
    list.reserve (std::size (builtIns));
    for (const auto& b : builtIns)
        list.push_back (makeBuiltInProfile (b.id, b.name, b.category, b.shape, b.lowTolerance, b.midTolerance,
                                            b.highTolerance, b.lowEndCrest));
    return list;
}

// Each broad value is the plain average of the dB values of its member bands, not a sum of their
// power. Members at 1, 2 and 3 dB give 2 dB.
void computeBroadBands (ReferenceProfile& p)
{
    const auto& centres = TonalBalanceAnalyser::thirdOctaveCentres();
    const auto& edges = TonalBalanceAnalyser::broadBandEdges();

    for (size_t i = 0; i < (size_t) TonalBalanceAnalyser::numBroadBands; ++i)
    {
        const bool last = i + 1 == (size_t) TonalBalanceAnalyser::numBroadBands;
        double centre = 0.0, low = 0.0, high = 0.0;
        int count = 0;

        for (size_t k = 0; k < (size_t) numBands; ++k)
        {
            const float c = centres[k];
            // The intervals are half-open, so a centre lying on a shared edge counts once, in the
            // upper band. The last band also takes its upper edge, because no further band would
            // pick that centre up.
            if (c >= edges[i] && (c < edges[i + 1] || (last && c <= edges[i + 1])))
            {
                centre += p.centerDb[k];
                low += p.minDb[k];
                high += p.maxDb[k];
                ++count;
            }
        }

        // Guards the division; without members the earlier values stay, which are zeros in a fresh
        // profile.
        if (count > 0)
        {
            p.broadCenterDb[i] = (float) (centre / count);
            p.broadMinDb[i] = (float) (low / count);
            p.broadMaxDb[i] = (float) (high / count);
        }
    }
}

juce::String profileIdForGenre (const juce::String& genre)
{
    const auto text = genre.toLowerCase().trim();
    if (text.isEmpty())
        return "modern";

    // The first matching rule wins, so the order is part of the result. "Trap Soul" becomes
    // rnb_soul because that rule comes before the one with "trap", and "g_funk" has to meet the
    // hip_hop rule before the plain "funk" of the pop rule. Check a new word against the rules
    // above and below it.
    static const GenreRule rules[] = {
        { { "lofi", "lo-fi", "chill", "ambient" }, "lofi" },
        { { "rnb", "r&b", "soul", "gospel", "afro" }, "rnb_soul" },
        { { "trap", "hip", "boom", "drill", "rap", "g_funk", "gfunk" }, "hip_hop" },
        { { "edm", "house", "techno", "dubstep", "dnb", "electronic", "bass" }, "bass_heavy" },
        { { "jazz", "acoustic", "folk", "ethio", "bossa" }, "jazz" },
        { { "orch", "cinematic", "classical", "film", "symph" }, "orchestral" },
        { { "rock", "indie", "metal", "punk" }, "rock" },
        { { "pop", "synthwave", "disco", "funk" }, "pop" },
    };

    for (const auto& rule : rules)
        if (containsAny (text, rule.words))
            return rule.profileId;
    return "modern";
}

ReferenceProfile blendProfiles (const ReferenceProfile& a, const ReferenceProfile& b, float t)
{
    t = juce::jlimit (0.0f, 1.0f, t);
    // At either end the source profile is returned whole, with its own id, name and category,
    // instead of a blend that equals it in all but its labels.
    if (t <= 0.0001f)
        return a;
    if (t >= 0.9999f)
        return b;

    ReferenceProfile p;
    p.id = a.id + "_blend_" + b.id;
    p.name = a.name + " <-> " + b.name;
    p.category = "Blended";
    p.isCustom = a.isCustom || b.isCustom;
    p.targetLowEndCrestDb = lerp (a.targetLowEndCrestDb, b.targetLowEndCrestDb, t);

    // One t is used for all three tables, so if both sources keep min <= centre <= max, the blend
    // does too.
    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        p.centerDb[k] = lerp (a.centerDb[k], b.centerDb[k], t);
        p.minDb[k] = lerp (a.minDb[k], b.minDb[k], t);
        p.maxDb[k] = lerp (a.maxDb[k], b.maxDb[k], t);
    }
    // Averaging is linear, so blending the broad averages matches averaging the blended bands,
    // apart from rounding, when both sources have up-to-date broad tables.
    for (size_t i = 0; i < (size_t) TonalBalanceAnalyser::numBroadBands; ++i)
    {
        p.broadCenterDb[i] = lerp (a.broadCenterDb[i], b.broadCenterDb[i], t);
        p.broadMinDb[i] = lerp (a.broadMinDb[i], b.broadMinDb[i], t);
        p.broadMaxDb[i] = lerp (a.broadMaxDb[i], b.broadMaxDb[i], t);
    }
    return p;
}

float curveValueAt (const ReferenceProfile::BandArray& table, float hz)
{
    const auto& centres = TonalBalanceAnalyser::thirdOctaveCentres();
    // Written as a negated comparison so that NaN also ends here. Zero and negative frequencies do
    // as well, which keeps them away from the logarithms below.
    if (! (hz > centres.front()))
        return table.front();
    if (hz >= centres.back())
        return table.back();

    for (size_t i = 1; i < (size_t) numBands; ++i)
    {
        if (centres[i - 1] <= hz && hz <= centres[i])
        {
            const double lo = std::log2 ((double) centres[i - 1]);
            const double hi = std::log2 ((double) centres[i]);
            // The position is 0 at the lower centre and 1 at the upper one. At the geometric mean
            // of the two it is 0.5, so table values of 1 and 3 dB read as 2 dB there.
            const double pos = (std::log2 ((double) hz) - lo) / (hi - lo);
            return (float) (table[i - 1] + (table[i] - table[i - 1]) * pos);
        }
    }
    return table.back();
}

// Both curves are read at each equaliser frequency, so measuredDb must use the same reference
// level as the target's tables. Positive gains raise a band that measured below its target centre.
AutoMatchGains suggestAutoMatchGains (const ReferenceProfile::BandArray& measuredDb, const ReferenceProfile& target,
                                      const std::array<float, 6>& bandFrequenciesHz, float largestStepDb)
{
    // The caller's limit is itself held between 0.5 and 6 dB, so a zero or negative limit still
    // allows half a decibel.
    const float step = juce::jlimit (0.5f, 6.0f, largestStepDb);
    AutoMatchGains gains {};

    for (size_t i = 0; i < gains.size(); ++i)
    {
        const float f = bandFrequenciesHz[i];
        const float measured = curveValueAt (measuredDb, f);
        const float wanted = curveValueAt (target.centerDb, f);
        const float low = curveValueAt (target.minDb, f);
        const float high = curveValueAt (target.maxDb, f);
        // Only part of the distance is suggested: 65 % outside the corridor, 25 % inside it. Being
        // 4 dB under the centre and outside gives +2.6 dB; being 2 dB under but inside gives +0.5
        // dB. The step limit applies afterwards.
        const float weight = (measured < low || measured > high) ? 0.65f : 0.25f;
        gains[i] = juce::jlimit (-step, step, weight * (wanted - measured));
    }
    return gains;
}
} // namespace hxv
