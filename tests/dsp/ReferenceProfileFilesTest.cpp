/*
 * Checks how reference profiles for the tonal balance display are named, written to disk, read
 * back and made from audio. The helpers build inputs: a custom profile derived from a built-in
 * one, profile text with equal values in its 31 bands, and an analyser that has already captured a
 * buffer. Profiles then take the real route, from saveToJsonFile through a temporary folder to
 * loadProfilesFromFolder, or from samples through finishCapture or profileFromAudioFile. Where a
 * call has to fail, the output is filled in beforehand so that a partial write would show. The
 * expected numbers also pin the limits applied while reading and capturing.
 */
#include "dsp/ReferenceProfileFiles.h"
#include "dsp/TonalBalanceAnalyser.h"
#include "dsp/TonalBalanceTestSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace hxv;

namespace
{
// Starting from a built-in profile gives 31 bands and broad tables that already agree with each
// other. The crest of 9.6 differs from 11, which the reader puts in when the value is missing, so
// a crest lost on the way to disk would be noticed.
ReferenceProfile sampleProfile (const juce::String& name)
{
    auto p = builtInProfiles()[3];
    p.name = name;
    // Without the captured flag the id depends on the name alone, so two calls with one name give
    // the same id.
    p.id = customProfileId (name, false);
    p.category = "Custom";
    p.isCustom = true;
    p.targetLowEndCrestDb = 9.6f;
    return p;
}

// The broad values get a looser tolerance because they are not in the file: the reader works them
// out again from the 31 bands, and the summing can round differently.
void expectSameNumbers (const ReferenceProfile& a, const ReferenceProfile& b)
{
    for (size_t k = 0; k < 31; ++k)
    {
        EXPECT_NEAR (a.centerDb[k], b.centerDb[k], 1.0e-6f) << "band " << k;
        EXPECT_NEAR (a.minDb[k], b.minDb[k], 1.0e-6f) << "band " << k;
        EXPECT_NEAR (a.maxDb[k], b.maxDb[k], 1.0e-6f) << "band " << k;
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (a.broadCenterDb[i], b.broadCenterDb[i], 1.0e-5f) << "broad band " << i;
    EXPECT_NEAR (a.targetLowEndCrestDb, b.targetLowEndCrestDb, 1.0e-6f);
}

// One decimal is written even for whole numbers, so 1.0 becomes "1.0". The cases that swap the
// first list element search for exactly "[1.0, " and would silently change nothing if the format
// were different.
juce::String numberList (int count, double value)
{
    juce::StringArray items;
    for (int i = 0; i < count; ++i)
        items.add (juce::String (value, 1));
    return "[" + items.joinIntoString (", ") + "]";
}

/** A profile file's text with every band at the same centre, min and max. */
juce::String profileText (const juce::String& extraProperties, double centre = 1.0, double low = -2.0,
                          double high = 3.0, int count = 31)
{
    // The extra properties are spliced in before the lists, so a text that isn't empty must end
    // with a comma and a space. The blank category and the false is_custom are deliberate input:
    // the folder test expects loading to turn them into "Custom" and true.
    return "{\"schema_version\": 1, \"category\": \"\", \"is_custom\": false, " + extraProperties
         + "\"center_db\": " + numberList (count, centre) + ", \"min_db\": " + numberList (count, low)
         + ", \"max_db\": " + numberList (count, high) + "}";
}

// Text that does not parse yields a void value here, so broken JSON reaches readFromJson as
// something that is not an object and has to be refused there.
bool readText (const juce::String& text, ReferenceProfile& out)
{
    return readFromJson (juce::JSON::parse (text), out);
}

// The capture starts before the first sample so that no frame is missed, and it is still running
// on return; finishCapture is what ends it. The audio needs two channels, since channel 1 is read
// without a check.
std::unique_ptr<TonalBalanceAnalyser> analyserFed (const juce::AudioBuffer<float>& audio)
{
    auto analyser = std::make_unique<TonalBalanceAnalyser>();
    analyser->startCapture();
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        // The last block may be short: 288000 samples make 562 blocks of 512 and one of 256.
        const int n = juce::jmin (512, audio.getNumSamples() - start);
        analyser->pushSamples (audio.getReadPointer (0) + start, audio.getReadPointer (1) + start, n, 48000.0);
        analyser->update();
    }
    return analyser;
}
} // namespace

TEST (ReferenceProfileFilesTest, FileNamesAndCustomIdsKeepOnlySafeCharacters)
{
    // File names are trimmed and lower-cased, spaces become underscores, and other characters
    // except letters, digits, hyphens and underscores are dropped. "My Mix / V2!" keeps the spaces
    // on both sides of the removed slash, hence the double underscore. Without dots and slashes a
    // name cannot lead out of the chosen folder, and a name with nothing left falls back to
    // custom_curve.
    const std::pair<const char*, const char*> names[] = {
        { "My Mix / V2!", "my_mix__v2.json" },
        { "  Late Night  ", "late_night.json" },
        { "!!!", "custom_curve.json" },
        { "", "custom_curve.json" },
        { "../../etc/passwd", "etcpasswd.json" },
        { "Lo-Fi_Take 3", "lo-fi_take_3.json" },
    };
    for (const auto& [name, file] : names)
        EXPECT_EQ (profileFileName (name), juce::String (file)) << "name \"" << name << "\"";

    // Ids are stricter than file names: the spaces vanish too, giving mymixv2 instead of
    // my_mix__v2.
    EXPECT_EQ (customProfileId ("My Mix / V2!", false), juce::String ("custom_mymixv2"));
    // A captured profile gets a numeric suffix after its name part. Only the shape is checked, not
    // the digits.
    const auto captured = customProfileId ("Bus", true);
    EXPECT_TRUE (captured.startsWith ("custom_bus_"));
    EXPECT_TRUE (captured.fromLastOccurrenceOf ("_", false, false).containsOnly ("0123456789"));
}

TEST (ReferenceProfileFilesTest, SavedProfileIsOneLineOfValidJsonAndReadsBack)
{
    testsupport::TempFolder temp;
    // The path is two levels deep and the test never creates it, so saving has to make the folders
    // itself.
    const auto folder = temp.getChildFile ("studio/tonal_curves");
    const auto profile = sampleProfile ("My Mix / V2!");

    ASSERT_TRUE (saveToJsonFile (profile, folder));
    const auto file = folder.getChildFile ("my_mix__v2.json");
    ASSERT_TRUE (file.existsAsFile());
    // The first count leaves hidden files out and the second includes them, so a leftover
    // temporary file is caught even if it is hidden.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";

    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.contains ("null"));
    // This fixes the spacing after colons and commas as well as the first two keys.
    EXPECT_TRUE (text.startsWith ("{\"schema_version\": 1, \"id\": "));

    // Keys in their fixed order.
    int last = -1;
    for (auto* key : { "\"schema_version\"", "\"id\"", "\"name\"", "\"category\"", "\"is_custom\"",
                       "\"target_low_end_crest_db\"", "\"center_db\"", "\"min_db\"", "\"max_db\"" })
    {
        // The quotes are part of the search, so "id" is not found inside a longer key. A missing
        // key gives -1, which is never greater than the previous position, so this one comparison
        // checks both presence and order.
        const int at = text.indexOf (key);
        EXPECT_GT (at, last) << key;
        last = at;
    }

    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (text, parsed).wasOk());
    EXPECT_EQ ((int) parsed["schema_version"], 1);
    EXPECT_EQ (parsed["center_db"].size(), 31);

    const auto loaded = loadProfilesFromFolder (folder);
    ASSERT_EQ (loaded.size(), 1u);
    EXPECT_EQ (loaded[0].name, profile.name);
    EXPECT_EQ (loaded[0].id, profile.id);
    EXPECT_EQ (loaded[0].category, juce::String ("Custom"));
    EXPECT_TRUE (loaded[0].isCustom);
    expectSameNumbers (loaded[0], profile);

    // Saving the same name again replaces the file.
    auto changed = profile;
    // Only a centre changes. The name, and with it the file name, stays the same, so the folder
    // must still hold a single file afterwards.
    changed.centerDb[4] = 2.25f;
    ASSERT_TRUE (saveToJsonFile (changed, folder));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_NEAR (loadProfilesFromFolder (folder)[0].centerDb[4], 2.25f, 1.0e-6f);

    // Values JSON cannot hold are never written.
    auto broken = sampleProfile ("Broken");
    // Both a band and the crest are unusable. Which numbers replace them is left open; the file
    // only has to load again, which makes two profiles together with the earlier one.
    broken.centerDb[0] = std::nanf ("");
    broken.targetLowEndCrestDb = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (saveToJsonFile (broken, folder));
    const auto brokenText = folder.getChildFile ("broken.json").loadFileAsString();
    EXPECT_FALSE (brokenText.contains ("null"));
    EXPECT_EQ (loadProfilesFromFolder (folder).size(), 2u);
}

TEST (ReferenceProfileFilesTest, SaveFailsWhenTheFolderCannotBeMade)
{
    testsupport::TempFolder temp;
    // An ordinary file stands where the parent folder would have to be, so creating "curves" below
    // it must fail and the save has to report that.
    const auto blocker = temp.getChildFile ("not_a_folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (saveToJsonFile (sampleProfile ("Anything"), blocker.getChildFile ("curves")));
}

TEST (ReferenceProfileFilesTest, ReadingClampsOrdersAndRefusesBadFiles)
{
    // The three levels are what each of the 31 bands must hold after reading. In refused cases
    // they are never looked at, so they are just zero.
    struct Case
    {
        const char* what;
        juce::String text;
        bool valid;
        float centre, low, high;
        const char* id;
        float crest;
    };
    // Out-of-range band values are limited, while an out-of-range crest is replaced. A centre of
    // 55 becomes 40 and a maximum of 60 becomes 50; a centre of -45 becomes -40 and a minimum of
    // -70 becomes -50. With a centre of 5 in a corridor of -2 to 3, the maximum moves up to 5 and
    // the centre stays. A crest of 0.5 or 30 gives 11, just as a missing one does. An absent id is
    // built from the name, but an absent or blank name refuses the profile.
    const Case cases[] = {
        { "plain", profileText ("\"id\": \"mine\", \"name\": \"Mine\", \"target_low_end_crest_db\": 12, "), true, 1.0f, -2.0f, 3.0f, "mine", 12.0f },
        { "min and max swapped", profileText ("\"id\": \"x\", \"name\": \"X\", ", 1.0, 3.0, -2.0), true, 1.0f, -2.0f, 3.0f, "x", 11.0f },
        { "corridor widened to its centre", profileText ("\"id\": \"x\", \"name\": \"X\", ", 5.0, -2.0, 3.0), true, 5.0f, -2.0f, 5.0f, "x", 11.0f },
        { "centre limited to 40", profileText ("\"id\": \"x\", \"name\": \"X\", ", 55.0, -2.0, 60.0), true, 40.0f, -2.0f, 50.0f, "x", 11.0f },
        { "floor at -50", profileText ("\"id\": \"x\", \"name\": \"X\", ", -45.0, -70.0, 0.0), true, -40.0f, -50.0f, 0.0f, "x", 11.0f },
        { "missing id", profileText ("\"name\": \" Night Drive! \", "), true, 1.0f, -2.0f, 3.0f, "custom_nightdrive", 11.0f },
        { "crest too small", profileText ("\"id\": \"x\", \"name\": \"X\", \"target_low_end_crest_db\": 0.5, "), true, 1.0f, -2.0f, 3.0f, "x", 11.0f },
        { "crest too large", profileText ("\"id\": \"x\", \"name\": \"X\", \"target_low_end_crest_db\": 30, "), true, 1.0f, -2.0f, 3.0f, "x", 11.0f },
        { "30 values", profileText ("\"id\": \"x\", \"name\": \"X\", ", 1.0, -2.0, 3.0, 30), false, 0, 0, 0, "", 0 },
        { "32 values", profileText ("\"id\": \"x\", \"name\": \"X\", ", 1.0, -2.0, 3.0, 32), false, 0, 0, 0, "", 0 },
        { "missing name", profileText ("\"id\": \"x\", "), false, 0, 0, 0, "", 0 },
        { "blank name", profileText ("\"id\": \"x\", \"name\": \"   \", "), false, 0, 0, 0, "", 0 },
        { "text element", profileText ("\"id\": \"x\", \"name\": \"X\", ").replaceFirstOccurrenceOf ("[1.0, ", "[\"1\", "), false, 0, 0, 0, "", 0 },
        { "truth value element", profileText ("\"id\": \"x\", \"name\": \"X\", ").replaceFirstOccurrenceOf ("[1.0, ", "[true, "), false, 0, 0, 0, "", 0 },
        { "not an object", "[1, 2, 3]", false, 0, 0, 0, "", 0 },
        { "not JSON", "{\"name\": ", false, 0, 0, 0, "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The output begins with recognisable contents, so a refusal that had already stored some
        // fields would be visible below.
        auto out = sampleProfile ("Untouched");
        const auto before = out;
        ASSERT_EQ (readText (c.text, out), c.valid);
        if (! c.valid)
        {
            EXPECT_EQ (out.name, before.name);
            EXPECT_EQ (out.centerDb, before.centerDb);
            continue;
        }
        EXPECT_EQ (out.id, juce::String (c.id));
        EXPECT_FLOAT_EQ (out.targetLowEndCrestDb, c.crest);
        for (size_t k = 0; k < 31; ++k)
        {
            EXPECT_FLOAT_EQ (out.centerDb[k], c.centre);
            EXPECT_FLOAT_EQ (out.minDb[k], c.low);
            EXPECT_FLOAT_EQ (out.maxDb[k], c.high);
        }
        // The text has no broad values, so this one must have been computed from the bands. The
        // mean of equal maxima is that same maximum.
        EXPECT_FLOAT_EQ (out.broadMaxDb[2], c.high);
    }
}

TEST (ReferenceProfileFilesTest, FolderLoadSkipsBadFilesAndSortsByNameIgnoringCase)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getFolder();
    // A failed assertion in here leaves only the lambda; the test itself carries on.
    auto write = [&] (const char* file, const juce::String& text) { ASSERT_TRUE (folder.getChildFile (file).replaceWithText (text)); };

    // The files are not written in name order, and the names mix capitals: a plain character
    // comparison would put "Beta" before "alpha".
    write ("b.json", profileText ("\"id\": \"b\", \"name\": \"Beta\", "));
    write ("c.json", profileText ("\"id\": \"c\", \"name\": \"charlie\", ")
                         .replace ("\"category\": \"\"", "\"category\": \"Mine\""));
    write ("a.json", profileText ("\"id\": \"a\", \"name\": \"alpha\", "));
    // None of the next four may load: one has 30 values per list, one is not JSON, one is a valid
    // profile with the wrong extension, and one is valid but lies in a subfolder.
    write ("short.json", profileText ("\"id\": \"s\", \"name\": \"Short\", ", 1.0, -2.0, 3.0, 30));
    write ("garbage.json", "not json at all");
    write ("other.txt", profileText ("\"id\": \"t\", \"name\": \"Text\", "));
    ASSERT_TRUE (folder.getChildFile ("nested").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("nested/d.json").replaceWithText (profileText ("\"id\": \"d\", \"name\": \"Delta\", ")));

    const auto loaded = loadProfilesFromFolder (folder);
    ASSERT_EQ (loaded.size(), 3u);
    EXPECT_EQ (loaded[0].name, juce::String ("alpha"));
    EXPECT_EQ (loaded[1].name, juce::String ("Beta"));
    EXPECT_EQ (loaded[2].name, juce::String ("charlie"));
    // The blank category is filled in, while "Mine" is kept. Being loaded from a folder makes a
    // profile custom, although the texts say false.
    EXPECT_EQ (loaded[0].category, juce::String ("Custom"));
    EXPECT_EQ (loaded[2].category, juce::String ("Mine"));
    for (const auto& p : loaded)
        EXPECT_TRUE (p.isCustom);

    // A folder that does not exist and a path that is really a file both give an empty list rather
    // than an error.
    EXPECT_TRUE (loadProfilesFromFolder (folder.getChildFile ("missing")).empty());
    EXPECT_TRUE (loadProfilesFromFolder (folder.getChildFile ("a.json")).empty());
}

TEST (ReferenceProfileFilesTest, FinishCaptureNeedsThreeFramesAndLimitsItsStatistics)
{
    // Two analysed frames are not enough; the capture ends anyway and the output is untouched.
    auto shortCapture = analyserFed (analysistest::makePinkNoise (2, 4096 + 2048, 0.1f));
    // The first frame is complete at 4096 samples and the next 2048 later, so 6144 samples give
    // exactly two.
    ASSERT_EQ (shortCapture->getCapturedFrames(), 2);
    auto out = sampleProfile ("Untouched");
    EXPECT_FALSE (finishCapture (*shortCapture, "Short", out));
    EXPECT_FALSE (shortCapture->isCapturing());
    EXPECT_EQ (out.name, juce::String ("Untouched"));

    // A steady low sine: every band's level stays put (smallest tolerance), and its low-end
    // crest of 3 dB is raised to 6.
    auto steady = analyserFed (analysistest::makeSine (2, 48000 * 8, 100.0, 48000.0, 0.5f));
    // A blank name is replaced before the id is built, so the id carries the replacement too.
    ASSERT_TRUE (finishCapture (*steady, "  ", out));
    EXPECT_FALSE (steady->isCapturing());
    EXPECT_EQ (out.name, juce::String ("Custom Reference"));
    EXPECT_TRUE (out.id.startsWith ("custom_customreference_"));
    EXPECT_EQ (out.category, juce::String ("Custom"));
    EXPECT_TRUE (out.isCustom);
    EXPECT_FLOAT_EQ (out.targetLowEndCrestDb, 6.0f);
    // Band 7 is the one at 100 Hz, where the sine lies. The tolerance applies equally above and
    // below the centre.
    EXPECT_NEAR (out.maxDb[7] - out.centerDb[7], 2.5f, 1.0e-4f);
    EXPECT_NEAR (out.centerDb[7] - out.minDb[7], 2.5f, 1.0e-4f);

    // Sharp clicks: a crest far above 18 dB is stored as 18. Alternating between a tone at
    // 1 kHz and one at 4 kHz makes band 17 very unsteady: its tolerance stops at 4.5 dB.
    juce::AudioBuffer<float> clicks (2, 48000 * 6);
    // A new buffer's contents are undefined, so it is cleared before the clicks go in. One click
    // per 24000 samples makes twelve in six seconds, with silence in between.
    clicks.clear();
    for (int i = 0; i < clicks.getNumSamples(); i += 24000)
        for (int ch = 0; ch < 2; ++ch)
            clicks.setSample (ch, i, 1.0f);
    auto clicky = analyserFed (clicks);
    ASSERT_TRUE (finishCapture (*clicky, "Clicks", out));
    EXPECT_FLOAT_EQ (out.targetLowEndCrestDb, 18.0f);

    juce::AudioBuffer<float> alternating (2, 48000 * 3);
    // Each tone lasts 8192 samples, two whole frame lengths, so some frames hold one tone only and
    // band 17 swings between loud and nearly empty. The eighteenth and last stretch has only 4736
    // samples.
    for (int start = 0; start < alternating.getNumSamples(); start += 8192)
    {
        const int n = juce::jmin (8192, alternating.getNumSamples() - start);
        const double hz = (start / 8192) % 2 == 0 ? 1000.0 : 4000.0;
        const auto tone = analysistest::makeSine (2, n, hz, 48000.0, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            alternating.copyFrom (ch, start, tone, ch, 0, n);
    }
    auto unsteady = analyserFed (alternating);
    ASSERT_TRUE (finishCapture (*unsteady, "Unsteady", out));
    EXPECT_FLOAT_EQ (out.maxDb[17] - out.centerDb[17], 4.5f);
}

TEST (ReferenceProfileFilesTest, ProfilingAnAudioFile)
{
    testsupport::TempFolder temp;
    const double rate = 44100.0;
    const auto pinkFile = temp.getChildFile ("Pink Reference.wav");
    ASSERT_TRUE (analysistest::writeWav (pinkFile, analysistest::makePinkNoise (2, (int) rate * 4, 0.1f), rate));
    const auto monoFile = temp.getChildFile ("mono.wav");
    ASSERT_TRUE (analysistest::writeWav (monoFile, analysistest::makePinkNoise (1, (int) rate * 2, 0.1f), rate));

    // Two seconds is as long as the mono file that succeeds below, so only the missing level can
    // be the reason for the refusal.
    juce::AudioBuffer<float> silent (2, (int) rate * 2);
    silent.clear();
    const auto silentFile = temp.getChildFile ("silent.wav");
    ASSERT_TRUE (analysistest::writeWav (silentFile, silent, rate));
    const auto shortFile = temp.getChildFile ("short.wav");
    // 4410 samples have room for one 4096-sample frame of the analyser; a second would need 6144.
    ASSERT_TRUE (analysistest::writeWav (shortFile, analysistest::makePinkNoise (2, (int) (rate * 0.1), 0.1f), rate));
    // The extension promises a WAV but the contents are words, so the refusal must come from
    // reading the data.
    const auto textFile = temp.getChildFile ("notes.wav");
    ASSERT_TRUE (textFile.replaceWithText ("These are words, not audio.\n"));

    struct Case
    {
        const char* what;
        juce::File file;
        const char* error;
    };
    // An absent file, an empty path and a folder share one message, and so do too short and too
    // quiet.
    const Case failures[] = {
        { "missing", temp.getChildFile ("nowhere.wav"), "Audio file does not exist." },
        { "no path", juce::File(), "Audio file does not exist." },
        { "folder", temp.getFolder(), "Audio file does not exist." },
        { "text with a WAV name", textFile, "Unsupported or unreadable audio format." },
        { "silent", silentFile, "Audio file was too short or too quiet to profile." },
        { "0.1 seconds", shortFile, "Audio file was too short or too quiet to profile." },
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE (c.what);
        auto out = sampleProfile ("Untouched");
        juce::String error;
        EXPECT_FALSE (profileFromAudioFile (c.file, "Name", out, &error));
        EXPECT_EQ (error, juce::String (c.error));
        EXPECT_EQ (out.name, juce::String ("Untouched"));
        EXPECT_FALSE (profileFromAudioFile (c.file, "Name", out)); // no error text wanted
    }

    ReferenceProfile profile;
    juce::String error;
    // With no name given, the file's name without its extension is used, for the id as well.
    ASSERT_TRUE (profileFromAudioFile (pinkFile, "", profile, &error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (profile.name, juce::String ("Pink Reference"));
    EXPECT_TRUE (profile.id.startsWith ("custom_pinkreference_"));
    EXPECT_TRUE (profile.isCustom);
    // Pink noise has equal power in each third-octave band, so it reads flat. Bands 6 to 25 are
    // the ones whose mean is set to 0 dB.
    for (int b = 6; b <= 25; ++b)
        EXPECT_NEAR (profile.centerDb[(size_t) b], 0.0f, 1.5f) << "band " << b;

    // The same profile object is filled again, so the name and values of the pink file must be
    // fully replaced. One channel is enough, and the given name is trimmed.
    ASSERT_TRUE (profileFromAudioFile (monoFile, "  Mono Ref ", profile, &error));
    EXPECT_EQ (profile.name, juce::String ("Mono Ref"));
    EXPECT_NEAR (profile.centerDb[17], 0.0f, 1.5f);

    // The result saves and loads like any custom profile.
    ASSERT_TRUE (saveToJsonFile (profile, temp.getChildFile ("curves")));
    const auto loaded = loadProfilesFromFolder (temp.getChildFile ("curves"));
    ASSERT_EQ (loaded.size(), 1u);
    // This holds only if a profile made from audio stays within the reader's limits; otherwise
    // loading would alter its bands or its crest.
    expectSameNumbers (loaded[0], profile);
}
