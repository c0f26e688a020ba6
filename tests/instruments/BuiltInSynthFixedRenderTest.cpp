/*
 * Renders presets and checks the samples in two ways. The first test boils a fixed scene down to
 * 32 figures per preset and holds them against a stored table within a tolerance. The second needs
 * no table: it renders the same notes with the AVX2 voice loops off and on and requires equal
 * samples. The choice of loops is a setting outside the synths, shared by whatever runs in the
 * process; the first test renders with the setting it finds, and the second changes it and leaves
 * AVX2 requested.
 */
#include "SynthTestSupport.h"
#include "instruments/BuiltInSynthVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

// Every preset renders one fixed scene (a held chord with the wheel and a macro moving, then the
// release); the render's window levels and a few sample values must stay what they were when the
// figures were taken, within -60 dB of full scale. Work on the voice loops and the master chain is
// meant to keep the sound: a change here is a change of sound.
namespace
{
// The windows lie end to end and cover the whole scene: 8 times 4096 is 32768 samples, or 64
// blocks of 512, about 0.68 s at 48 kHz. The stored figures depend on these sizes and on their
// order, so changing one of them means taking the whole table again.
constexpr int windows = 8, probes = 8, windowLength = 4096;
constexpr int sceneLength = windows * windowLength;
// The 2 stands for the channels, which gives 32 figures. Channel 0 comes first with its 8 levels
// and then its 8 samples, and channel 1 follows in the same order. If this grew, table rows with
// too few values would still compile, with zeros at the end.
constexpr int fingerprintSize = 2 * (windows + probes);
using Fingerprint = std::array<float, fingerprintSize>;

// Builds a new synth for each call, so no voice or effect tail from an earlier preset gets into
// the figures. All events are sent from the render callback at block starts, which fixes their
// timing to the sample.
Fingerprint fingerprintOf (const hxv::BuiltInSynthPresetRecord& record)
{
    auto synth = synthtest::makeSynth (record.id);
    const auto drums = record.voiceModel() == hxv::drumsModel;
    const int chord[] = { 48, 55, 60, 64, 67 }, kit[] = { 36, 38, 42, 46, 49 };

    const auto buffer =
        synthtest::render (*synth,
                           sceneLength,
                           2,
                           512,
                           [&] (int first)
                           {
                               // Pitched presets strike the chord once and hold it. Drum hits die
                               // away by themselves, so the kit is struck again every 8192
                               // samples, which is every 16 blocks: at 0, 8192, 16384 and 24576.
                               // The five notes get rising velocities from 0.5 to 0.9, so that the
                               // response to velocity is part of the figures too.
                               if (first == 0 || (drums && first % 8192 == 0))
                                   for (int i = 0; i < 5; ++i)
                                       synth->noteOn (drums ? kit[i] : chord[i], 0.5f + 0.1f * (float) i);

                               // The wheel goes up by one with each block. The scene has 64
                               // blocks, so it runs from 0 to 63 and the wrap at 128 is not
                               // reached.
                               synth->sendController (1, (first / 512) % 128);

                               // This is sample 20480, the start of block 40 and of window 5, so
                               // windows 0 to 4 show the held notes and 5 to 7 the release. The
                               // equality test works only because 20480 is a multiple of the block
                               // size of 512; with blocks of 500, for example, no block would
                               // start there and the notes would never be let go. Drums are struck
                               // once more after this, at 24576.
                               if (first == sceneLength * 5 / 8)
                                   for (int i = 0; i < 5; ++i)
                                       synth->noteOff (drums ? kit[i] : chord[i]);
                           });

    Fingerprint f{};
    // The index runs on across both channels and is not reset, which gives the order the table
    // rows use.
    int k = 0;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int w = 0; w < windows; ++w)
            f[(size_t) k++] = synthtest::rms (buffer, channel, w * windowLength, windowLength);
        // The probes are samples 1234, 5223, 9212 and so on up to 29157, one inside each window
        // and all below the scene length. They catch what a level cannot show: a render with its
        // sign flipped has the same RMS in every window, but its single samples differ.
        for (int p = 0; p < probes; ++p)
            f[(size_t) k++] = buffer.getSample (channel, 1234 + p * 3989);
    }
    return f;
}

// Taken from the renders before the voice loops and master chain were reworked for speed.
const std::map<std::string, Fingerprint>& expectedFingerprints()
{
    // Each entry has four lines of eight: channel 0 levels, channel 0 samples, channel 1 levels,
    // channel 1 samples. Where the first two lines equal the last two, as for
    // analog:moog_sub_bass, both channels gave the same figures. The map is built once, on the
    // first call, and the same object is returned each time, so an iterator from one call can be
    // compared with end() from another.
    static const std::map<std::string, Fingerprint> table{
        { "analog:gfunk_whine_lead",
          { 0.081444f, 0.086736f,  0.069512f,  0.049301f,  0.040430f,  0.031369f,  0.010546f, 0.000772f,
            0.092074f, 0.035647f,  -0.017031f, -0.082026f, -0.002582f, -0.034070f, 0.020465f, 0.000461f,
            0.072055f, 0.070636f,  0.048250f,  0.058039f,  0.058996f,  0.038022f,  0.013822f, 0.000978f,
            0.030192f, -0.000063f, -0.022120f, -0.056942f, -0.020560f, -0.052635f, 0.029725f, 0.002573f } },
        { "analog:moog_sub_bass",
          { 0.059827f, 0.057602f,  0.054633f,  0.054517f,  0.056772f, 0.037319f,  0.004380f, 0.000000f,
            0.061059f, -0.016509f, -0.040652f, -0.017369f, 0.078214f, -0.095657f, 0.002429f, 0.000000f,
            0.059827f, 0.057602f,  0.054633f,  0.054517f,  0.056772f, 0.037319f,  0.004380f, 0.000000f,
            0.061059f, -0.016509f, -0.040652f, -0.017369f, 0.078214f, -0.095657f, 0.002429f, 0.000000f } },
        { "analog:warm_analog_pad",
          { 0.014678f, 0.043587f,  0.105827f, 0.142710f,  0.112569f,  0.089723f,  0.075095f,  0.066206f,
            0.010718f, -0.020183f, 0.058177f, 0.019945f,  0.058763f,  -0.084248f, 0.073894f,  -0.068489f,
            0.011299f, 0.044315f,  0.088968f, 0.116239f,  0.087152f,  0.072356f,  0.074705f,  0.075701f,
            0.006449f, 0.016722f,  0.020436f, -0.066440f, -0.044196f, -0.127319f, -0.036330f, -0.099825f } },
        { "analog:poly_synth_brass",
          { 0.152540f, 0.106734f,  0.087286f, 0.089213f,  0.095624f,  0.073695f, 0.040671f,  0.013421f,
            0.045824f, -0.064795f, 0.079058f, -0.138725f, -0.067368f, 0.065495f, -0.027586f, 0.021530f,
            0.136063f, 0.087987f,  0.071159f, 0.084878f,  0.085227f,  0.067166f, 0.038701f,  0.013622f,
            0.195627f, 0.017833f,  0.110633f, -0.156648f, -0.035032f, 0.035536f, 0.003951f,  0.030584f } },
        { "analog:talkbox_lead",
          { 0.069109f,  0.079571f,  0.081087f,  0.092929f, 0.101335f,  0.085287f,  0.029890f,  0.001823f,
            -0.061046f, -0.076118f, -0.078650f, 0.003527f, -0.086466f, -0.073379f, -0.028361f, -0.002242f,
            0.071659f,  0.078309f,  0.088525f,  0.103368f, 0.110832f,  0.093251f,  0.030273f,  0.001325f,
            -0.020494f, -0.042619f, -0.076370f, 0.009022f, -0.069019f, -0.071493f, -0.022922f, 0.002000f } },
        { "analog:classic_saw_lead",
          { 0.099811f,  0.062362f,  0.046608f, 0.051447f,  0.073699f,  0.062869f,  0.014316f,  0.002166f,
            0.000780f,  -0.109925f, 0.009749f, 0.004043f,  -0.105497f, -0.041784f, -0.027079f, 0.000571f,
            0.082841f,  0.052591f,  0.050013f, 0.064142f,  0.081147f,  0.057058f,  0.019167f,  0.001988f,
            -0.088179f, -0.068068f, 0.065246f, -0.041071f, -0.093453f, -0.037071f, 0.026137f,  0.002330f } },
        { "analog:funk_clav_synth",
          { 0.168150f, 0.120597f,  0.072688f, 0.061879f,  0.060445f, 0.038360f,  0.001585f, 0.000000f,
            0.284494f, -0.062668f, 0.232636f, -0.046478f, 0.074770f, -0.053424f, 0.000643f, 0.000000f,
            0.160775f, 0.115480f,  0.069352f, 0.059388f,  0.058132f, 0.036940f,  0.001507f, 0.000000f,
            0.273181f, -0.058395f, 0.213677f, -0.044335f, 0.072395f, -0.050500f, 0.000622f, 0.000000f } },
        { "analog:lofi_warm_keys",
          { 0.152438f, 0.125586f,  0.121613f, 0.112018f,  0.086419f,  0.068477f,  0.046529f,  0.028977f,
            0.084622f, -0.018227f, 0.076931f, -0.040195f, -0.086724f, -0.004758f, -0.004311f, -0.000279f,
            0.136317f, 0.127306f,  0.107719f, 0.102033f,  0.076856f,  0.061603f,  0.041459f,  0.024548f,
            0.031747f, 0.052856f,  0.016959f, -0.011178f, -0.031443f, 0.012902f,  -0.010176f, 0.024855f } },
        { "studio:808_sub_glide",
          { 0.196057f,  0.193717f, 0.168010f,  0.149283f, 0.140313f,  0.109385f, 0.053872f,  0.011192f,
            -0.252742f, 0.259846f, -0.179864f, 0.197535f, -0.192095f, 0.172100f, -0.044020f, 0.010128f,
            0.196057f,  0.193717f, 0.168010f,  0.149283f, 0.140313f,  0.109385f, 0.053872f,  0.011192f,
            -0.252742f, 0.259846f, -0.179864f, 0.197535f, -0.192095f, 0.172100f, -0.044020f, 0.010128f } },
        { "studio:rhodes_mk1",
          { 0.105919f,  0.079166f,  0.077311f, 0.094382f,  0.065646f,  0.061109f,  0.053560f,  0.023431f,
            0.118840f,  0.035014f,  0.174936f, -0.104125f, -0.022594f, -0.026886f, -0.020182f, 0.048235f,
            0.072079f,  0.080472f,  0.080046f, 0.060214f,  0.072689f,  0.063801f,  0.035950f,  0.026865f,
            -0.005095f, -0.010678f, 0.148233f, -0.062088f, 0.033804f,  -0.029228f, -0.042644f, 0.072571f } },
        { "studio:wurlitzer_200a",
          { 0.136218f, 0.102575f,  0.106767f, 0.081947f,  0.087896f, 0.059832f,  0.038796f,  0.010571f,
            0.146687f, -0.056529f, 0.203495f, -0.119354f, 0.001563f, -0.067750f, -0.003709f, 0.018277f,
            0.120654f, 0.093157f,  0.099594f, 0.079772f,  0.082710f, 0.056284f,  0.036786f,  0.010037f,
            0.172856f, -0.043810f, 0.148543f, -0.128771f, 0.006302f, -0.064135f, -0.010050f, 0.023202f } },
        { "studio:clavinet_d6",
          { 0.210811f, 0.173332f,  0.145255f, 0.111841f,  0.071877f, 0.034202f,  0.001391f,  0.000000f,
            0.314117f, -0.032585f, 0.311773f, -0.184396f, 0.033088f, -0.032552f, -0.000016f, -0.000000f,
            0.200024f, 0.165367f,  0.137905f, 0.105949f,  0.067739f, 0.032452f,  0.001301f,  0.000000f,
            0.272175f, -0.034487f, 0.280121f, -0.177041f, 0.033493f, -0.023606f, -0.000021f, -0.000000f } },
        { "studio:fm_solid_bass",
          { 0.108548f, 0.120534f,  0.129551f, 0.118531f,  0.100689f, 0.062044f,  0.010043f,  0.000000f,
            0.277195f, -0.037539f, 0.182108f, -0.152614f, 0.094126f, -0.078202f, -0.013497f, -0.000000f,
            0.108548f, 0.120534f,  0.129551f, 0.118531f,  0.100689f, 0.062044f,  0.010043f,  0.000000f,
            0.277195f, -0.037539f, 0.182108f, -0.152614f, 0.094126f, -0.078202f, -0.013497f, -0.000000f } },
        { "studio:crystal_dx_bell",
          { 0.250233f, 0.208385f,  0.174976f, 0.221261f,  0.187819f,  0.172037f,  0.162821f,  0.149216f,
            0.442442f, -0.007425f, 0.158020f, -0.316474f, -0.017583f, -0.151827f, -0.078009f, -0.131274f,
            0.192402f, 0.177210f,  0.171188f, 0.161707f,  0.157056f,  0.161746f,  0.128661f,  0.103045f,
            0.032828f, 0.003603f,  0.174845f, -0.169905f, 0.063718f,  0.033617f,  -0.211160f, 0.030132f } },
        { "studio:acoustic_guitar",
          { 0.127216f,  0.088663f, 0.064176f, 0.050066f,  0.038305f,  0.012990f, 0.001513f,  0.000510f,
            -0.053099f, 0.167634f, 0.021461f, -0.107462f, -0.007895f, 0.003848f, -0.001044f, -0.000569f,
            0.111170f,  0.075106f, 0.054457f, 0.042915f,  0.031966f,  0.010248f, 0.001307f,  0.000497f,
            -0.112923f, 0.152046f, 0.038515f, -0.091299f, -0.013138f, 0.003014f, 0.000136f,  0.001061f } },
        { "studio:upright_acoustic_bass",
          { 0.142192f,  0.097107f, 0.068730f, 0.052227f,  0.037650f,  0.011414f, 0.000532f, 0.000068f,
            -0.077072f, 0.149782f, 0.013230f, -0.095941f, -0.013702f, 0.014213f, 0.000103f, -0.000047f,
            0.142172f,  0.096924f, 0.068558f, 0.052021f,  0.037497f,  0.011280f, 0.000514f, 0.000060f,
            -0.077072f, 0.148593f, 0.015735f, -0.094986f, -0.015294f, 0.013648f, 0.000415f, 0.000091f } },
        { "studio:ethiopian_krar",
          { 0.130632f,  0.086833f, 0.059169f, 0.042407f,  0.030315f,  0.009337f, 0.000986f,  0.000316f,
            -0.071378f, 0.158863f, 0.048634f, -0.091579f, -0.010026f, 0.019534f, -0.000297f, -0.000458f,
            0.118173f,  0.078531f, 0.054748f, 0.038852f,  0.027947f,  0.008523f, 0.000801f,  0.000315f,
            -0.095515f, 0.152936f, 0.062318f, -0.087277f, -0.015086f, 0.015866f, 0.000496f,  0.000708f } },
        { "studio:concert_harp",
          { 0.111951f,  0.083584f, 0.070514f,  0.063111f,  0.052700f,  0.022116f,  0.002732f,  0.001002f,
            -0.006061f, 0.041677f, -0.026053f, -0.143463f, -0.032729f, -0.000250f, -0.001662f, -0.002569f,
            0.100723f,  0.077716f, 0.057981f,  0.047801f,  0.038726f,  0.015589f,  0.002625f,  0.000958f,
            0.042945f,  0.048495f, 0.078131f,  -0.099394f, -0.057639f, 0.012824f,  0.003387f,  0.000715f } },
        { "studio:gm_808_drum_kit",
          { 0.170268f, 0.130387f, 0.194737f,  0.160408f, 0.208630f,  0.177634f,  0.211007f,  0.176233f,
            0.260364f, 0.213331f, -0.020068f, 0.111410f, -0.225821f, -0.105195f, -0.090444f, -0.316696f,
            0.141376f, 0.098723f, 0.155672f,  0.120938f, 0.163655f,  0.131874f,  0.165069f,  0.131269f,
            0.244488f, 0.164004f, -0.028778f, 0.082473f, -0.105732f, -0.098933f, -0.113262f, -0.242304f } },
        { "studio:gm_acoustic_drum_kit",
          { 0.181835f, 0.138513f, 0.202206f,  0.160929f, 0.214652f,  0.176170f, 0.217142f,  0.174934f,
            0.305415f, 0.108874f, -0.174896f, 0.156206f, -0.344895f, 0.032070f, 0.041392f,  -0.360471f,
            0.141233f, 0.093842f, 0.148635f,  0.104273f, 0.153302f,  0.110526f, 0.154653f,  0.110300f,
            0.284812f, 0.054668f, -0.174249f, 0.117341f, -0.178025f, 0.038181f, -0.000397f, -0.245437f } },
        { "studio:warm_string_ensemble",
          { 0.018499f,  0.041954f, 0.046190f,  0.055582f,  0.083977f,  0.080430f,  0.063270f, 0.051924f,
            -0.009816f, 0.041782f, -0.079607f, -0.022564f, -0.132533f, -0.068865f, 0.009594f, 0.059080f,
            0.023980f,  0.045382f, 0.033506f,  0.065664f,  0.083018f,  0.081106f,  0.049489f, 0.027112f,
            -0.001991f, 0.045040f, 0.015673f,  0.014652f,  -0.155969f, -0.018166f, 0.009323f, -0.010862f } },
        { "studio:section_brass_horns",
          { 0.048461f,  0.195028f,  0.153080f,  0.072757f, 0.073310f,  0.081343f, 0.055923f,  0.020553f,
            0.001610f,  -0.189696f, 0.014230f,  0.046365f, -0.006393f, 0.158390f, -0.092743f, -0.049601f,
            0.039271f,  0.141611f,  0.124031f,  0.075891f, 0.057197f,  0.072511f, 0.066324f,  0.027783f,
            -0.011916f, 0.003379f,  -0.083138f, 0.037388f, -0.043720f, 0.127658f, -0.097229f, -0.081755f } },
        { "studio:vocal_choir_pad",
          { 0.006635f,  0.023877f, 0.034848f,  0.029702f,  0.037773f, 0.033907f, 0.027375f,  0.026430f,
            0.000154f,  0.019911f, -0.033289f, -0.009961f, 0.017698f, 0.000910f, -0.006872f, -0.056846f,
            0.005472f,  0.021424f, 0.029454f,  0.027851f,  0.036987f, 0.033118f, 0.025893f,  0.022959f,
            -0.001057f, 0.008236f, -0.012957f, 0.005895f,  0.010643f, 0.026094f, -0.025505f, -0.054850f } },
        { "studio:airy_flute_washint",
          { 0.017917f, 0.047165f,  0.064712f, 0.073204f,  0.058655f, 0.068647f,  0.030587f,  0.014712f,
            0.008845f, -0.016829f, 0.031893f, -0.091443f, 0.089425f, -0.086854f, -0.051169f, -0.032650f,
            0.022214f, 0.055358f,  0.058274f, 0.049882f,  0.057917f, 0.051993f,  0.035039f,  0.011965f,
            0.007828f, -0.029087f, 0.047639f, -0.068379f, 0.071649f, -0.056531f, -0.010447f, -0.024659f } },
    };
    return table;
}
} // namespace

TEST (BuiltInSynthFixedRender, EveryPresetStillRendersTheSameScene)
{
    // The limit is absolute, not relative to the figure. For a level of 0.196 it allows about 0.5
    // percent, for one of 0.0066 about 15 percent, and a stored zero accepts anything up to 0.001.
    // The six decimals kept in the table round far below it.
    constexpr float tolerance = 1.0e-3f; // -60 dB of full scale

    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);
        const auto* id = record.id;
        const auto actual = fingerprintOf (record);
        // The new figures are written out in the table's own notation, so a failure message can be
        // pasted in as a row once a change of sound is intended.
        juce::String line;
        for (const auto v : actual)
            line << juce::String (v, 6) << "f, ";

        const auto found = expectedFingerprints().find (id);
        // A preset without a row counts as a failure, so a new preset cannot go unchecked. The
        // loop then goes on to the next one, since there is nothing to compare with, and a single
        // run prints the rows for all such presets.
        if (found == expectedFingerprints().end())
        {
            ADD_FAILURE() << "no figures for " << id << ": { \"" << id << "\", { " << line << "} },";
            continue;
        }

        // The figure number in the message tells where the sound changed: 0 to 7 are channel 0
        // levels, 8 to 15 its samples, 16 to 23 channel 1 levels and 24 to 31 its samples. Figure
        // 21, for example, is the channel 1 level of window 5, the first after the release.
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], found->second[i], tolerance)
                << id << " figure " << i << "; now { " << line << "}";
    }
}

// The Analog, FM-Tine and Pluck voice loops have an AVX2 build beside the plain one; both must give
// the same samples, at block sizes that leave every kind of short tail (sub-blocks, lanes, chunks).
TEST (BuiltInSynthFixedRender, TheAvx2VoiceLoopsRenderWhatThePlainOnesRender)
{
    // The setter only asks for the AVX2 loops; reading the setting back tells whether they can be
    // used. Without this check, both renders on a processor that lacks AVX2 would run the plain
    // loops, and their agreement would prove nothing.
    hxv::setSynthVoiceLoopsUseAvx2 (true);

    if (! hxv::synthVoiceLoopsUseAvx2())
        GTEST_SKIP() << "this processor has no AVX2";

    const int chord[] = { 36, 48, 55, 60, 64, 67, 79, 96 };

    // Both renders of a pair get a new synth and the same events, so the loops used are the only
    // difference between them. The setting is made before the synth is built and stays in force
    // for its whole render.
    auto renderWith = [&] (const hxv::BuiltInSynthPresetRecord& record, int blockSize, bool avx2)
    {
        hxv::setSynthVoiceLoopsUseAvx2 (avx2);
        auto synth = synthtest::makeSynth (record.id, synthtest::rate, blockSize);
        return synthtest::render (*synth, 6000, 2, blockSize,
                                  [&] (int first)
                                  {
                                      if (first == 0)
                                          for (int i = 0; i < 8; ++i)
                                              synth->noteOn (chord[i], 0.3f + 0.09f * (float) i);

                                      // The value follows from the block's first sample, so it
                                      // depends on the block size: in blocks of 512 it goes 0, 73,
                                      // 18. That does no harm, because only renders with equal
                                      // block sizes are compared.
                                      synth->sendController (1, (first / 7) % 128);

                                      // The range is one block long, so exactly one block start
                                      // falls in it whatever the size: 4096 for blocks of 512,
                                      // 4026 for 61 and 4000 for 5. Every second note is let go
                                      // there, so releasing and held voices sound together through
                                      // the rest of the render.
                                      if (first >= 4000 && first < 4000 + blockSize)
                                          for (int i = 0; i < 8; i += 2)
                                              synth->noteOff (chord[i]);
                                  });
    };

    int compared = 0;

    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);

        // Presets of other voice models are passed over, and they do not add to the count checked
        // at the end.
        if (record.voiceModel() != hxv::analogModel && record.voiceModel() != hxv::fmTineModel
            && record.voiceModel() != hxv::pluckModel)
            continue;

        // 6000 samples are not a whole number of blocks of 512 or 61, and 61 and 5 are odd, so
        // they cannot be split evenly into groups of four or eight.
        for (const auto blockSize : { 512, 61, 5 })
        {
            const auto plain = renderWith (record, blockSize, false);
            const auto wide = renderWith (record, blockSize, true);
            float largest = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < plain.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (plain.getSample (channel, i) - wide.getSample (channel, i)));

            // No tolerance is allowed here, since both renders come from the same run. The peak
            // check beside it keeps two silent renders from passing as equal.
            EXPECT_EQ (largest, 0.0f) << record.id << " in blocks of " << blockSize;
            EXPECT_GT (synthtest::peak (plain), 0.01f) << record.id;
            ++compared;
        }
    }

    hxv::setSynthVoiceLoopsUseAvx2 (true);
    // Fails if the model filter let no preset through, in which case the loop would have compared
    // nothing.
    EXPECT_GT (compared, 0);
}
