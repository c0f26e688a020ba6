/*
 * Builds custom profiles from measured audio and moves profiles to and from JSON files. An audio
 * file is pushed block by block through a private analyser, and finishCapture turns the captured
 * sums into centres and corridors, just as it does for a capture from any other analyser. Loading
 * parses each file, checks and repairs its tables, and sorts the results; saving writes the same
 * fields back. Broad-band tables are not stored but recomputed from the bands. Functions that fill
 * a caller's profile build a local one and move it out only on success.
 */
#include "dsp/ReferenceProfileFiles.h"

#include "dsp/AudioFileChecks.h"
#include "dsp/TonalBalanceAnalyser.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/Utf8Text.h"
#include "util/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace hxv
{
namespace
{
constexpr int numBands = TonalBalanceAnalyser::numThirdOctaveBands;
constexpr int readBlockSize = 8192;
constexpr double longestProfileSeconds = 600.0;

// A non-finite value becomes 0 instead of being dropped, so the list keeps the exact length that
// bandList demands when the file is read again.
juce::var bandArrayToVar (const ReferenceProfile::BandArray& values)
{
    juce::Array<juce::var> list;
    for (auto v : values)
        list.add (std::isfinite (v) ? (double) v : 0.0); // JSON has no NaN or infinity
    return list;
}

// Checks the stored type because a juce::var would also convert a string or a bool to a number
// without complaint.
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

// Returns null for a missing key, a value that is not an array, or a wrong length. The pointer
// refers to data held by the object, so it is valid only while that object lives unchanged.
const juce::Array<juce::var>* bandList (const juce::DynamicObject& object, const char* key)
{
    const auto* list = object.getProperty (key).getArray();
    return list != nullptr && list->size() == numBands ? list : nullptr;
}
} // namespace

juce::String profileFileName (const juce::String& name)
{
    // Trimming comes before the spaces are replaced, so outer spaces do not turn into underscores.
    // " My Mix: v2 " loses its colon and becomes "my_mix_v2".
    auto cleaned = name.toLowerCase()
                       .retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789_- ")
                       .trim()
                       .replaceCharacter (' ', '_');
    if (cleaned.isEmpty())
        cleaned = "custom_curve";
    return cleaned + ".json";
}

juce::String customProfileId (const juce::String& name, bool withTimeSuffix)
{
    // Unlike the file name, the id drops spaces and hyphens altogether: "My Mix" gives
    // "custom_mymix".
    auto id = "custom_" + name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789_");
    // The suffix is the millisecond clock modulo 100000, a number from 0 to 99999 without leading
    // zeros.
    if (withTimeSuffix)
        id << "_" << juce::String (juce::Time::currentTimeMillis() % 100000);
    return id;
}

bool finishCapture (TonalBalanceAnalyser& analyser, const juce::String& name, ReferenceProfile& profile)
{
    // The capture is ended even when there turn out to be too few frames, so a false result does
    // not leave it running.
    analyser.endCapture();
    const int frames = analyser.getCapturedFrames();
    if (frames < 3)
        return false;

    ReferenceProfile p;
    p.name = name.trim();
    if (p.name.isEmpty())
        p.name = "Custom Reference";
    p.id = customProfileId (p.name, true);
    p.category = "Custom";
    p.isCustom = true;
    p.targetLowEndCrestDb = juce::jlimit (6.0f, 18.0f, (float) (analyser.getCaptureLowEndCrestSum() / frames));

    const auto& sums = analyser.getCaptureSums();
    const auto& squares = analyser.getCaptureSumsOfSquares();
    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        const double mean = sums[k] / frames;
        // Variance as the mean of the squares minus the square of the mean. Rounding can push that
        // slightly below zero for a steady band, and the square root would then be NaN.
        const double variance = juce::jmax (0.0, squares[k] / frames - mean * mean);
        // The corridor follows how much the band moved: a deviation of 3 dB gives 3.45 dB. A
        // deviation of 1 dB is raised to the 2.5 dB minimum, and one of 5 dB is cut to 4.5 dB.
        const auto tolerance = juce::jlimit (2.5f, 4.5f, (float) (1.15 * std::sqrt (variance)));
        p.centerDb[k] = (float) mean;
        p.minDb[k] = (float) mean - tolerance;
        p.maxDb[k] = (float) mean + tolerance;
    }

    computeBroadBands (p);
    profile = std::move (p);
    return true;
}

bool profileFromAudioFile (const juce::File& file, const juce::String& name, ReferenceProfile& profile,
                           juce::String* error)
{
    // Returns false so that each check can report and leave in one statement. The error text is
    // written only on failure and may be null.
    auto fail = [error] (const char* message)
    {
        if (error != nullptr)
            *error = message;
        return false;
    };

    if (file == juce::File() || ! file.existsAsFile())
        return fail ("Audio file does not exist.");
    if (util::notARegularFile (file).isNotEmpty())
        return fail ("Not a regular audio file.");

    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return fail ("Unsupported or unreadable audio format.");

    auto analyser = std::make_unique<TonalBalanceAnalyser>();
    analyser->setAveragingMode (TonalBalanceAnalyser::infinite);
    analyser->startCapture();

    const double rate = reader->sampleRate;
    // Counts in samples of the file's own rate: at 48000 Hz the ten minutes are 28,800,000
    // samples. An empty file gives 0, skips the loop and fails later for lack of frames.
    const auto limit = juce::jmin ((juce::int64) (longestProfileSeconds * rate), reader->lengthInSamples);
    const int channels = juce::jmax (1, (int) reader->numChannels);
    juce::AudioBuffer<float> block (channels, readBlockSize);

    for (juce::int64 position = 0; position < limit; position += readBlockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) readBlockSize, limit - position);
        // A failed read ends the loop without failing the call; what was captured up to that point
        // is still profiled if it has enough frames.
        if (! reader->read (&block, 0, n, position, true, true))
            break;

        const float* left = block.getReadPointer (0);
        // A mono file supplies its one channel as both left and right. With more than two
        // channels, only the first two are analysed.
        const float* right = block.getReadPointer (channels > 1 ? 1 : 0);
        analyser->pushSamples (left, right, n, rate);
        analyser->update();
    }

    auto profileName = name.trim();
    if (profileName.isEmpty())
        profileName = file.getFileNameWithoutExtension();

    if (! finishCapture (*analyser, profileName, profile))
        return fail ("Audio file was too short or too quiet to profile.");
    return true;
}

juce::var toJson (const ReferenceProfile& p)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("schema_version", 1);
    object->setProperty ("id", p.id);
    object->setProperty ("name", p.name);
    object->setProperty ("category", p.category);
    object->setProperty ("is_custom", p.isCustom);
    object->setProperty ("target_low_end_crest_db",
                         std::isfinite (p.targetLowEndCrestDb) ? (double) p.targetLowEndCrestDb : 11.0);
    object->setProperty ("center_db", bandArrayToVar (p.centerDb));
    object->setProperty ("min_db", bandArrayToVar (p.minDb));
    object->setProperty ("max_db", bandArrayToVar (p.maxDb));
    // The var takes over the object through its reference count, so the unique_ptr must release it
    // here.
    return juce::var (object.release());
}

bool readFromJson (const juce::var& json, ReferenceProfile& profile)
{
    const auto* object = json.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto* centres = bandList (*object, "center_db");
    const auto* lows = bandList (*object, "min_db");
    const auto* highs = bandList (*object, "max_db");
    if (centres == nullptr || lows == nullptr || highs == nullptr)
        return false;

    ReferenceProfile p;
    p.id = object->getProperty ("id").toString().trim();
    p.name = object->getProperty ("name").toString().trim();
    p.category = object->getProperty ("category").toString().trim();
    p.isCustom = (bool) object->getProperty ("is_custom");
    if (p.name.isEmpty())
        return false;
    // No time suffix here, so a file without an id gets the same one at every load.
    if (p.id.isEmpty())
        p.id = customProfileId (p.name, false);

    const auto& crest = object->getProperty ("target_low_end_crest_db");
    // A missing or non-numeric crest becomes 0, which fails the range test below and ends as the
    // default of 11 dB.
    const auto crestValue = isNumber (crest) ? (double) crest : 0.0;
    p.targetLowEndCrestDb = (std::isfinite (crestValue) && crestValue > 1.0 && crestValue <= 24.0)
                                ? (float) crestValue
                                : 11.0f;

    for (int k = 0; k < numBands; ++k)
    {
        const auto& c = centres->getReference (k);
        const auto& lo = lows->getReference (k);
        const auto& hi = highs->getReference (k);
        if (! isNumber (c) || ! isNumber (lo) || ! isNumber (hi))
            return false;

        const double cv = c, lv = lo, hv = hi;
        if (! std::isfinite (cv) || ! std::isfinite (lv) || ! std::isfinite (hv))
            return false;

        const auto centre = (float) juce::jlimit (-40.0, 40.0, cv);
        // Swapped limits are put in order, then widened where needed to include the centre. Centre
        // 2, min 5 and max 3 give lower 3 and upper 5, and the stored corridor is 2 to 5. With
        // centres held to ±40 and limits to ±50, min <= centre <= max holds for each band.
        const auto lower = (float) juce::jmin (lv, hv);
        const auto upper = (float) juce::jmax (lv, hv);
        p.centerDb[(size_t) k] = centre;
        p.minDb[(size_t) k] = lower < -50.0f ? -50.0f : juce::jmin (centre, lower);
        p.maxDb[(size_t) k] = juce::jmax (centre, juce::jmin (upper, 50.0f));
    }

    computeBroadBands (p);
    profile = std::move (p);
    return true;
}

std::vector<ReferenceProfile> loadProfilesFromFolder (const juce::File& folder)
{
    std::vector<ReferenceProfile> profiles;
    if (! folder.isDirectory())
        return profiles;

    // Hidden files are skipped: they are the temporary files of a save that never finished.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json");
    // Sorted by file first: the stable sort below keeps this order for equal names, so the result
    // does not depend on how the file system lists the folder.
    files.sort();

    for (const auto& file : files)
    {
        const auto text = util::readTextFile (file, util::BadUtf8::replace);
        juce::String error;
        const auto json = text.has_value() ? util::parseJson (*text, &error) : juce::var();
        // One unreadable or malformed file is skipped, and the rest of the folder still loads.
        if (! text.has_value() || error.isNotEmpty())
            continue;

        ReferenceProfile p;
        if (! readFromJson (json, p))
            continue;

        // Whatever the file says, a profile loaded from the folder counts as custom.
        p.isCustom = true;
        if (p.category.isEmpty())
            p.category = "Custom";
        profiles.push_back (std::move (p));
    }

    std::stable_sort (profiles.begin(), profiles.end(), [] (const ReferenceProfile& a, const ReferenceProfile& b)
                      { return a.name.compareIgnoreCase (b.name) < 0; });
    return profiles;
}

bool saveToJsonFile (const ReferenceProfile& profile, const juce::File& folder)
{
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    // The file name comes from the profile's name, not its id, so saving under the same name again
    // replaces the earlier file.
    const auto target = folder.getChildFile (profileFileName (profile.name));
    const auto text = juce::JSON::toString (toJson (profile), true, 15);

    return util::replaceFileWithText (target, text, "\r\n").wasOk();
}
} // namespace hxv
