/*
 * Holds the built-in synth presets as compact number tables and serves them as full records. On
 * first use buildRecords names each record, gives it common FM, waveguide and formant values, and
 * then lets fill copy the tables over them, with column lists saying which member each number goes
 * to. The finished array is shared and read-only, and the public functions look up rows in it by
 * number or by id. Row numbers tie everything together: the identity order, the first number of
 * each table row and the ranges of the list functions must agree.
 */
#include "instruments/BuiltInSynthPresets.h"

namespace hxv
{
namespace
{
using Record = BuiltInSynthPresetRecord;

// A table column: a float field or a byte field of the record. The column lists are built at compile
// time, so a preset read during another file's static initialisation finds them filled.
struct Column
{
    float Record::*number = nullptr;
    juce::uint8 Record::*flag = nullptr;

    // Neither constructor is explicit, so a column list can be written as plain member pointers
    // and the member's type picks the constructor. Each sets one pointer and leaves the other
    // null, which is what set relies on.
    constexpr Column (float Record::*f) : number (f) {}
    constexpr Column (juce::uint8 Record::*b) : flag (b) {}

    // The cast to a byte drops any fraction, so table values for byte members have to be whole
    // numbers from 0 to 255.
    void set (Record& r, float value) const
    {
        if (number != nullptr)
            r.*number = value;
        else
            r.*flag = (juce::uint8) value;
    }
};

// The part of a preset that is not spread over the number tables: its texts, its model number and
// its eight macro defaults.
struct Identity
{
    const char* id;
    const char* name;
    const char* category;
    const char* role;
    int model;
    std::array<float, 8> macros;
};

// The position here is the preset's row number everywhere else. Ids must be in lower case, because
// findBuiltInSynthPresetIndex lower-cases only the text it is given. The prefix does not decide
// the model: studio:808_sub_glide in row 8 has model 0 like the analog presets. Rows 0 to 7 must
// stay the analog ones, as the list functions select by range.
const Identity identities[builtInSynthPresetCount] = {
    { "analog:gfunk_whine_lead", "G-Funk Whine Lead", "Lead", "whine_lead", 0, { 0.56f, 0.2f, 0.25f, 0.16f, 0.36f, 0.45f, 0.45f, 0.2f } },
    { "analog:moog_sub_bass", "Moog Sub Bass", "Bass", "moog_bass", 0, { 0.35f, 0.36f, 0.26f, 0.08f, 0.25f, 0.26f, 0.15f, 0 } },
    { "analog:warm_analog_pad", "Warm Analog Pad", "Pad", "warm_pad", 0, { 0.48f, 0.22f, 0.28f, 0.65f, 0.72f, 0, 0.45f, 0.42f } },
    { "analog:poly_synth_brass", "Poly Synth Brass", "Brass", "brass_stabs", 0, { 0.54f, 0.28f, 0.35f, 0.22f, 0.4f, 0, 0.35f, 0.28f } },
    { "analog:talkbox_lead", "Talkbox Lead", "Lead", "talkbox_lead", 0, { 0.58f, 0.52f, 0.44f, 0.16f, 0.34f, 0.4f, 0.55f, 0.18f } },
    { "analog:classic_saw_lead", "Classic Saw Lead", "Lead", "synth_lead", 0, { 0.68f, 0.28f, 0.34f, 0.12f, 0.35f, 0.32f, 0.38f, 0.26f } },
    { "analog:funk_clav_synth", "Funk Clav Synth", "Keys", "clav", 0, { 0.6f, 0.38f, 0.34f, 0.05f, 0.2f, 0, 0.15f, 0 } },
    { "analog:lofi_warm_keys", "Lo-Fi Warm Keys", "Keys", "electric_piano", 0, { 0.46f, 0.16f, 0.26f, 0.1f, 0.52f, 0, 0.42f, 0.3f } },
    { "studio:808_sub_glide", "808 Glide Sub Bass", "Bass", "808_bass", 0, { 0.34f, 0.18f, 0.42f, 0.05f, 0.46f, 0.38f, 0.15f, 0 } },
    { "studio:rhodes_mk1", "Suitcase Rhodes MkI", "Keys", "rhodes", 1, { 0.52f, 0.3f, 0.22f, 0.06f, 0.45f, 0, 0.36f, 0.24f } },
    { "studio:wurlitzer_200a", "Wurlitzer 200A EP", "Keys", "wurlitzer", 1, { 0.56f, 0.38f, 0.36f, 0.05f, 0.36f, 0, 0.42f, 0.18f } },
    { "studio:clavinet_d6", "Funk Clavinet D6", "Keys", "clavinet", 1, { 0.64f, 0.42f, 0.38f, 0.04f, 0.18f, 0, 0.18f, 0 } },
    { "studio:fm_solid_bass", "FM Solid Bass", "Bass", "synth_bass", 1, { 0.46f, 0.34f, 0.38f, 0.05f, 0.22f, 0.18f, 0.12f, 0 } },
    { "studio:crystal_dx_bell", "Crystal FM Bells", "Keys", "keys", 1, { 0.68f, 0.35f, 0.22f, 0.06f, 0.68f, 0, 0.32f, 0.42f } },
    { "studio:acoustic_guitar", "Acoustic & Pluck Guitar", "Guitar", "guitar", 2, { 0.56f, 0.38f, 0.24f, 0.05f, 0.44f, 0, 0.22f, 0.24f } },
    { "studio:upright_acoustic_bass", "Upright Acoustic Bass", "Bass", "acoustic_bass", 2, { 0.4f, 0.42f, 0.28f, 0.08f, 0.38f, 0.12f, 0.18f, 0.08f } },
    { "studio:ethiopian_krar", "Ethiopian Krar (Lyre)", "Guitar", "guitar", 2, { 0.62f, 0.45f, 0.3f, 0.04f, 0.38f, 0, 0.46f, 0.22f } },
    { "studio:concert_harp", "Concert Harp", "Strings", "strings", 2, { 0.6f, 0.34f, 0.18f, 0.05f, 0.62f, 0, 0.2f, 0.3f } },
    { "studio:gm_808_drum_kit", "Orvane 808/909 Drum Kit", "Drums", "drum_kit", 3, { 0.5f, 0.32f, 0.34f, 0.05f, 0.38f, 0.36f, 0.25f, 0.08f } },
    { "studio:gm_acoustic_drum_kit", "Orvane Studio Acoustic Kit", "Drums", "drum_kit", 3, { 0.54f, 0.36f, 0.3f, 0.06f, 0.34f, 0.32f, 0.38f, 0.2f } },
    { "studio:warm_string_ensemble", "Warm String Ensemble", "Strings", "strings", 4, { 0.52f, 0.44f, 0.18f, 0.56f, 0.62f, 0, 0.42f, 0.34f } },
    { "studio:section_brass_horns", "Section Brass Horns", "Brass", "brass_stabs", 4, { 0.58f, 0.46f, 0.34f, 0.36f, 0.38f, 0, 0.34f, 0.3f } },
    { "studio:vocal_choir_pad", "Vocal & Choir Pad", "Pad", "warm_pad", 4, { 0.5f, 0.56f, 0.2f, 0.66f, 0.68f, 0, 0.52f, 0.48f } },
    { "studio:airy_flute_washint", "Airy Flute / Washint", "Lead", "synth_lead", 4, { 0.56f, 0.42f, 0.2f, 0.4f, 0.42f, 0.24f, 0.62f, 0.34f } },
};

// The order here gives the numbers in the table below their meaning. Swapping two entries without
// swapping the table's columns still compiles and puts values into the wrong members.
constexpr Column performanceColumns[] = { &Record::monophonic, &Record::glideAlways, &Record::glideMs, &Record::ampAttackSec, &Record::ampDecaySec, &Record::ampSustain, &Record::ampReleaseSec, &Record::stereoSpread, &Record::outputDrive, &Record::outputLevel };
// The first number is the preset row, the rest follow performanceColumns. Row 12 reads as
// monophonic 1, glideAlways 0, glideMs 18, ampAttackSec 0.002 and so on, up to outputLevel 0.58.
// All 24 presets have a row; the two drum kits, 18 and 19, hold zeros for the amplifier envelope.
const float performance[][11] = {
    { 0, 1, 1, 65, 0.012f, 0.16f, 0.88f, 0.18f, 0, 1.08f, 0.38f },
    { 1, 1, 1, 32, 0.003f, 0.22f, 0.84f, 0.11f, 0, 1.12f, 0.3f },
    { 2, 0, 0, 0, 0.28f, 0.45f, 0.82f, 0.65f, 0.4f, 1.15f, 0.46f },
    { 3, 0, 0, 0, 0.012f, 0.26f, 0.78f, 0.24f, 0.34f, 1.26f, 0.44f },
    { 4, 1, 1, 55, 0.01f, 0.16f, 0.86f, 0.17f, 0, 1.45f, 0.5f },
    { 5, 1, 1, 40, 0.006f, 0.18f, 0.85f, 0.18f, 0, 1.28f, 0.58f },
    { 6, 0, 0, 0, 0.002f, 0.22f, 0.28f, 0.095f, 0.1f, 1.25f, 0.36f },
    { 7, 0, 0, 0, 0.005f, 0.68f, 0.42f, 0.38f, 0.28f, 1.14f, 0.4f },
    { 8, 1, 1, 48, 0.002f, 0.85f, 0.52f, 0.22f, 0, 1.48f, 0.64f },
    { 9, 0, 0, 0, 0.002f, 1.85f, 0.16f, 0.32f, 0.26f, 1.06f, 0.21f },
    { 10, 0, 0, 0, 0.002f, 1.35f, 0.18f, 0.24f, 0.2f, 1.12f, 0.21f },
    { 11, 0, 0, 0, 0.0015f, 0.48f, 0.12f, 0.095f, 0.12f, 1.3f, 0.4f },
    { 12, 1, 0, 18, 0.002f, 0.42f, 0.46f, 0.12f, 0, 1.32f, 0.58f },
    { 13, 0, 0, 0, 0.002f, 1.9f, 0.06f, 0.72f, 0.42f, 1.1f, 0.42f },
    { 14, 0, 0, 0, 0.001f, 2.6f, 1, 0.14f, 0.28f, 1.12f, 0.54f },
    { 15, 0, 0, 0, 0.003f, 2.2f, 1, 0.12f, 0, 1.22f, 0.62f },
    { 16, 0, 0, 0, 0.001f, 2, 1, 0.13f, 0.24f, 1.18f, 0.54f },
    { 17, 0, 0, 0, 0.001f, 3.4f, 1, 0.35f, 0.38f, 1.08f, 0.5f },
    { 18, 0, 0, 0, 0, 0, 0, 0, 0.16f, 1.12f, 0.36f },
    { 19, 0, 0, 0, 0, 0, 0, 0, 0.26f, 1.1f, 0.36f },
    { 20, 0, 0, 0, 0.22f, 0.35f, 0.86f, 0.52f, 0.44f, 1.12f, 0.82f },
    { 21, 0, 0, 0, 0.125f, 0.28f, 0.82f, 0.26f, 0.38f, 1.24f, 0.78f },
    { 22, 0, 0, 0, 0.24f, 0.45f, 0.86f, 0.62f, 0.48f, 1.12f, 0.58f },
    { 23, 1, 0, 28, 0.105f, 0.22f, 0.85f, 0.24f, 0.22f, 1.1f, 1.25f },
};

constexpr Column vibratoColumns[] = { &Record::lfoRateHz, &Record::vibratoDelaySec, &Record::vibratoFadeSec, &Record::lfoDepth, &Record::wheelVibratoDepth, &Record::analogDriftCents };
// Many presets have an lfoDepth of 0 but a wheelVibratoDepth above it, such as 0 and 0.25 in row
// 1, so the two depths must be kept apart when editing. In the drum rows 18 and 19 everything is
// 0.
const float vibrato[][7] = {
    { 0, 5.3f, 0.22f, 0.24f, 0.18f, 0.55f, 2 },
    { 1, 4.8f, 0.45f, 0.3f, 0, 0.25f, 1.5f },
    { 2, 4.6f, 0.5f, 0.4f, 0.06f, 0.35f, 4.5f },
    { 3, 5.2f, 0.35f, 0.25f, 0.04f, 0.35f, 3.5f },
    { 4, 5.6f, 0.16f, 0.2f, 0.2f, 0.65f, 2.5f },
    { 5, 5.4f, 0.2f, 0.22f, 0.14f, 0.55f, 2.5f },
    { 6, 5, 0.4f, 0.25f, 0, 0.28f, 1.5f },
    { 7, 4.2f, 0.45f, 0.35f, 0.05f, 0.32f, 4 },
    { 8, 4.5f, 0.5f, 0.3f, 0, 0.18f, 0.8f },
    { 9, 4.2f, 0.3f, 0.3f, 0, 0.22f, 1.2f },
    { 10, 5.8f, 0.25f, 0.25f, 0, 0.25f, 1.4f },
    { 11, 5, 0.35f, 0.25f, 0, 0.24f, 1 },
    { 12, 4.8f, 0.4f, 0.25f, 0, 0.2f, 0.8f },
    { 13, 5, 0.45f, 0.35f, 0.04f, 0.28f, 1.2f },
    { 14, 5.2f, 0.4f, 0.3f, 0, 0.28f, 0 },
    { 15, 4.6f, 0.45f, 0.3f, 0, 0.2f, 0 },
    { 16, 5.4f, 0.35f, 0.25f, 0, 0.3f, 0 },
    { 17, 4.8f, 0.5f, 0.3f, 0, 0.2f, 0 },
    { 18, 0, 0, 0, 0, 0, 0 },
    { 19, 0, 0, 0, 0, 0, 0 },
    { 20, 5.2f, 0.3f, 0.32f, 0.1f, 0.38f, 3.5f },
    { 21, 5, 0.34f, 0.26f, 0.06f, 0.35f, 3 },
    { 22, 5.1f, 0.32f, 0.34f, 0.09f, 0.4f, 4 },
    { 23, 4.9f, 0.26f, 0.28f, 0.14f, 0.48f, 2.4f },
};

constexpr Column toneAndChorusColumns[] = { &Record::toneEqHz, &Record::toneEqGainDb, &Record::toneEqQ, &Record::chorusMix, &Record::chorusRateHz, &Record::chorusDepth, &Record::chorusCentreDelayMs, &Record::chorusFeedback };
// Rows whose chorusMix is 0 still carry a rate, depth and centre delay. Those matter because
// chorusMix can be overridden as a deep parameter while the other chorus members cannot, so a
// raised mix works with the values given here.
const float toneAndChorus[][9] = {
    { 0, 0, 0, 1, 0.22f, 0.55f, 0.22f, 8.5f, 0.08f },
    { 1, 0, 0, 1, 0, 0.5f, 0.15f, 7, 0 },
    { 2, 0, 0, 1, 0.42f, 0.45f, 0.45f, 11, 0.14f },
    { 3, 0, 0, 1, 0.28f, 0.62f, 0.28f, 9, 0.1f },
    { 4, 1150, 4.2f, 1.6f, 0.18f, 0.6f, 0.2f, 7.5f, 0.06f },
    { 5, 0, 0, 1, 0.3f, 0.7f, 0.3f, 8.5f, 0.12f },
    { 6, 1800, 2.2f, 1.2f, 0, 0.5f, 0.15f, 7, 0 },
    { 7, 0, 0, 1, 0.32f, 0.48f, 0.34f, 10.5f, 0.1f },
    { 8, 0, 0, 1, 0, 0.5f, 0.15f, 7, 0 },
    { 9, 1200, 1.6f, 1.1f, 0.2f, 0.52f, 0.26f, 9.5f, 0.06f },
    { 10, 1150, 2.8f, 1.4f, 0.12f, 0.55f, 0.2f, 8, 0.04f },
    { 11, 2100, 3.2f, 1.5f, 0, 0.5f, 0.15f, 7, 0 },
    { 12, 0, 0, 1, 0, 0.5f, 0.15f, 7, 0 },
    { 13, 3200, 1.8f, 1.2f, 0.26f, 0.46f, 0.32f, 10.5f, 0.1f },
    { 14, 0, 0, 0, 0.1f, 0.48f, 0.18f, 8.5f, 0.04f },
    { 15, 0, 0, 0, 0, 0.45f, 0.12f, 7.5f, 0 },
    { 16, 0, 0, 0, 0.08f, 0.5f, 0.16f, 8, 0.04f },
    { 17, 0, 0, 0, 0.22f, 0.42f, 0.26f, 10, 0.08f },
    { 18, 0, 0, 0, 0, 0.5f, 0.1f, 7, 0 },
    { 19, 0, 0, 0, 0, 0.5f, 0.1f, 7, 0 },
    { 20, 0, 0, 0, 0.38f, 0.44f, 0.42f, 10.5f, 0.12f },
    { 21, 0, 0, 0, 0.28f, 0.54f, 0.3f, 9, 0.08f },
    { 22, 0, 0, 0, 0.44f, 0.4f, 0.46f, 11.5f, 0.14f },
    { 23, 0, 0, 0, 0.24f, 0.48f, 0.26f, 9.2f, 0.08f },
};

constexpr Column oscillatorsColumns[] = { &Record::osc1Wave, &Record::osc1Mix, &Record::osc1PulseWidth, &Record::osc1DetuneCents, &Record::osc2Wave, &Record::osc2Mix, &Record::osc2PulseWidth, &Record::osc2DetuneCents, &Record::osc2SemitoneOffset, &Record::subSineMix, &Record::attackOctaveMix, &Record::attackOctaveDecaySec, &Record::pitchDropSemitones, &Record::pitchDropDecaySec };
// Rows 9 to 19 are absent and keep the members' initial values. Row 8 is the one with a pitch
// drop, 13 semitones with a decay of 0.011 s. The others still give pitchDropDecaySec as 0.015,
// since pitchDropSemitones can be overridden but its decay has no deep parameter.
const float oscillators[][15] = {
    { 0, 0, 0.72f, 0.5f, 0, 1, 0.28f, 0.5f, 2.5f, 0, 0, 0, 0.06f, 0, 0.015f },
    { 1, 2, 0.64f, 0.5f, 0, 1, 0.16f, 0.5f, -2, 0, 0.6f, 0, 0.05f, 0, 0.015f },
    { 2, 2, 0.52f, 0.5f, -6, 1, 0.48f, 0.5f, 6, 0, 0, 0, 0.05f, 0, 0.015f },
    { 3, 2, 0.56f, 0.5f, -8, 2, 0.52f, 0.5f, 8, 0, 0, 0, 0.05f, 0, 0.015f },
    { 4, 3, 0.56f, 0.36f, -3, 2, 0.44f, 0.5f, 3, 0, 0, 0, 0.05f, 0, 0.015f },
    { 5, 2, 0.56f, 0.5f, -5, 2, 0.5f, 0.5f, 5, 0, 0, 0, 0.05f, 0, 0.015f },
    { 6, 3, 0.68f, 0.22f, 0, 1, 0.32f, 0.5f, 2, 0, 0, 0, 0.04f, 0, 0.015f },
    { 7, 0, 0.64f, 0.5f, -2, 1, 0.36f, 0.5f, 2, 0, 0, 0.18f, 0.075f, 0, 0.015f },
    { 8, 0, 0.86f, 0.5f, 0, 1, 0.22f, 0.5f, 0, 0, 0, 0, 0.03f, 13, 0.011f },
    { 20, 2, 0.58f, 0.5f, -6.5f, 2, 0.52f, 0.5f, 6.5f, 0, 0, 0, 0, 0, 0.015f },
    { 21, 2, 0.62f, 0.5f, -7, 3, 0.46f, 0.38f, 7, 0, 0, 0, 0, 0, 0.015f },
    { 22, 2, 0.56f, 0.5f, -5.5f, 3, 0.48f, 0.42f, 5.5f, 0, 0, 0, 0, 0, 0.015f },
    { 23, 1, 0.62f, 0.5f, -2, 2, 0.4f, 0.5f, 2, 0, 0, 0, 0, 0, 0.015f },
};

constexpr Column filterColumns[] = { &Record::filterCutoffHz, &Record::filterResonance, &Record::filterDrive, &Record::filterEnvDepthHz, &Record::filterKeyTrack, &Record::velToFilter, &Record::driftCutoffHz };
// Covers rows 0 to 13. Rows 9 to 13 set cutoff, resonance and drive and leave envelope depth, key
// tracking, velocity and drift at 0. Rows 20 to 23 are absent, so buildRecords sets their
// driftCutoffHz on its own.
const float filter[][8] = {
    { 0, 3400, 0.15f, 1.12f, 450, 0.55f, 0.25f, 20 },
    { 1, 420, 0.32f, 1.15f, 1600, 0.35f, 0.45f, 12 },
    { 2, 1650, 0.18f, 1.18f, 950, 0.4f, 0.3f, 45 },
    { 3, 850, 0.24f, 1.32f, 2800, 0.5f, 0.55f, 30 },
    { 4, 1950, 0.46f, 1.55f, 1450, 0.55f, 0.4f, 25 },
    { 5, 2800, 0.24f, 1.3f, 2400, 0.6f, 0.45f, 22 },
    { 6, 520, 0.34f, 1.38f, 4200, 0.5f, 0.65f, 15 },
    { 7, 2100, 0.12f, 1.15f, 1100, 0.45f, 0.5f, 28 },
    { 8, 360, 0.12f, 1.5f, 700, 0.3f, 0.55f, 6 },
    { 9, 6500, 0.15f, 1.15f, 0, 0, 0, 0 },
    { 10, 6200, 0.2f, 1.25f, 0, 0, 0, 0 },
    { 11, 7800, 0.28f, 1.32f, 0, 0, 0, 0 },
    { 12, 4200, 0.2f, 1.35f, 0, 0, 0, 0 },
    { 13, 11000, 0.14f, 1.08f, 0, 0, 0, 0 },
};

constexpr Column filterEnvelopeColumns[] = { &Record::filterAttackSec, &Record::filterDecaySec, &Record::filterSustain, &Record::filterReleaseSec };
// Covers other rows than the filter table: 0 to 8, and 20 to 23, which have an envelope here but
// no cutoff row there. Rows 9 to 13 are the reverse case.
const float filterEnvelope[][5] = {
    { 0, 0.025f, 0.22f, 0.65f, 0.2f },
    { 1, 0.003f, 0.18f, 0.16f, 0.13f },
    { 2, 0.42f, 0.8f, 0.55f, 0.7f },
    { 3, 0.028f, 0.24f, 0.45f, 0.22f },
    { 4, 0.018f, 0.26f, 0.58f, 0.18f },
    { 5, 0.008f, 0.24f, 0.55f, 0.18f },
    { 6, 0.002f, 0.16f, 0.12f, 0.09f },
    { 7, 0.004f, 0.38f, 0.32f, 0.32f },
    { 8, 0.002f, 0.14f, 0.15f, 0.18f },
    { 20, 0.26f, 0.6f, 0.68f, 0.5f },
    { 21, 0.14f, 0.32f, 0.62f, 0.24f },
    { 22, 0.3f, 0.7f, 0.65f, 0.6f },
    { 23, 0.12f, 0.3f, 0.72f, 0.22f },
};

constexpr Column fmColumns[] = { &Record::fmMod1Ratio, &Record::fmMod1Index, &Record::fmMod1VelIndex, &Record::fmMod1DecaySec, &Record::fmFeedback, &Record::fmMod2Ratio, &Record::fmMod2Index, &Record::fmMod2VelIndex, &Record::fmMod2DecaySec, &Record::fmCarrier2Level, &Record::fmTineMix, &Record::fmTremRateHz, &Record::fmTremDepth, &Record::fmStereoTremolo, &Record::fmDamperThump, &Record::fmBarkMix };
// Rows 9 to 13 are the presets with model 1. The members from fmTineMix on, and fmFeedback, are
// not part of setCommonFm, so for other presets they stay at their initial values. fmStereoTremolo
// and fmDamperThump are written as 0 or 1: row 9 sets the first, row 11 the second.
const float fm[][17] = {
    { 9, 1, 0.12f, 1.95f, 0.9f, 0.1f, 7.47f, 0.05f, 2.65f, 0.038f, 0.52f, 0.78f, 4.2f, 0.22f, 1, 0, 0.22f },
    { 10, 2, 0.04f, 2.85f, 0.26f, 0.34f, 7.47f, 0.04f, 3.05f, 0.036f, 0.52f, 0.48f, 5.8f, 0.24f, 0, 0, 0.28f },
    { 11, 1, 0.18f, 2.65f, 0.24f, 0.46f, 3, 0.08f, 2.8f, 0.034f, 0.54f, 0.32f, 0, 0, 0, 1, 0.26f },
    { 12, 1, 0.05f, 3.45f, 0.21f, 0.52f, 2, 0.04f, 2.4f, 0.042f, 0.44f, 0.12f, 0, 0, 0, 0, 0.2f },
    { 13, 3.5f, 0.25f, 2.1f, 0.52f, 0.08f, 7.47f, 0.12f, 2.5f, 0.052f, 0.48f, 0.62f, 3.8f, 0.1f, 1, 0, 0 },
};

constexpr Column waveguideColumns[] = { &Record::wgDampingS, &Record::wgT60Sec, &Record::wgReleaseT60Sec, &Record::wgPickPos, &Record::wgBody1Hz, &Record::wgBody1Db, &Record::wgBody1Q, &Record::wgBody2Hz, &Record::wgBody2Db, &Record::wgBody2Q, &Record::wgBuzzMix };
// Rows 14 to 17 are the presets with model 2. These numbers replace the whole set from
// setCommonWaveguide and add wgBuzzMix, which that function does not touch.
const float waveguide[][12] = {
    { 14, 0.28f, 2.6f, 0.12f, 0.16f, 98, 4.5f, 2.6f, 245, 3.2f, 3, 0 },
    { 15, 0.36f, 2.2f, 0.11f, 0.25f, 72, 5, 2.4f, 195, 3, 2.8f, 0.03f },
    { 16, 0.24f, 2.1f, 0.11f, 0.14f, 185, 4.2f, 3, 340, 3.2f, 3.2f, 0.14f },
    { 17, 0.22f, 3.4f, 0.2f, 0.33f, 130, 3.5f, 2.2f, 310, 2.8f, 2.6f, 0 },
};

constexpr Column formantsColumns[] = { &Record::formantF1Hz, &Record::formantF2Hz, &Record::formantF3Hz, &Record::formantQ, &Record::formantQ2, &Record::formantQ3, &Record::formantGain1, &Record::formantGain2, &Record::formantGain3, &Record::formantBodyMix, &Record::formantBreathMix, &Record::breathFilterHz, &Record::formantEnvShift };
// Rows 20 to 23 are the presets with model 4. The columns are the same 13 members that
// setCommonFormants fills, so none of its values survive in these rows.
const float formants[][14] = {
    { 20, 280, 880, 2450, 4.8f, 5.4f, 5.8f, 1, 0.9f, 0.72f, 0.08f, 0.08f, 2200, 0.16f },
    { 21, 350, 1180, 2750, 4.5f, 5.2f, 5.6f, 1, 0.96f, 0.8f, 0.07f, 0.06f, 1900, 0.22f },
    { 22, 620, 1350, 2850, 6.4f, 7, 7.4f, 1, 0.88f, 0.66f, 0.04f, 0.14f, 2400, 0.14f },
    { 23, 440, 1420, 2900, 4.8f, 5.4f, 6, 1, 0.82f, 0.58f, 0.08f, 0.24f, 1850, 0.12f },
};

// Copies one table into the records. The array sizes are deduced from the arguments, so a table
// can gain rows without a change here. Members without a column keep what they had, and if a row
// number appears twice the later row wins.
template <size_t rows, size_t width, size_t columns>
void fill (std::array<Record, builtInSynthPresetCount>& records, const float (&table)[rows][width],
           const Column (&cols)[columns])
{
    // This catches a column added to a list but not to its table, or the reverse. It cannot see a
    // wrong order.
    static_assert (width == columns + 1, "each table row is its index and one value per column");

    // row[0] is used as an index without a range check, so it must be a whole number from 0 to 23.
    // For the performance row that starts with 9, column 2 is glideMs and takes row[3].
    for (const auto& row : table)
        for (size_t c = 0; c < columns; ++c)
            cols[c].set (records[(size_t) row[0]], row[c + 1]);
}

// Writes the modulator and second carrier members only; feedback, tine, tremolo, thump and bark
// keep their initial values.
void setCommonFm (Record& r)
{
    r.fmMod1Ratio = 1.0f;
    r.fmMod1Index = 0.3f;
    r.fmMod1VelIndex = 1.8f;
    r.fmMod1DecaySec = 0.8f;
    r.fmMod2Ratio = 7.47f;
    r.fmMod2Index = 0.1f;
    r.fmMod2VelIndex = 2.0f;
    r.fmMod2DecaySec = 0.045f;
    r.fmCarrier2Level = 0.45f;
}

void setCommonWaveguide (Record& r)
{
    r.wgDampingS = 0.28f;
    r.wgT60Sec = 2.5f;
    r.wgReleaseT60Sec = 0.11f;
    r.wgPickPos = 0.18f;
    r.wgBody1Hz = 98.0f;
    r.wgBody1Db = 4.0f;
    r.wgBody1Q = 2.6f;
    r.wgBody2Hz = 240.0f;
    r.wgBody2Db = 3.0f;
    r.wgBody2Q = 3.0f;
}

void setCommonFormants (Record& r)
{
    r.formantF1Hz = 300.0f;
    r.formantF2Hz = 900.0f;
    r.formantF3Hz = 2400.0f;
    r.formantQ = 4.5f;
    r.formantQ2 = 5.0f;
    r.formantQ3 = 5.5f;
    r.formantGain1 = 1.0f;
    r.formantGain2 = 0.85f;
    r.formantGain3 = 0.65f;
    r.formantBodyMix = 0.1f;
    r.formantBreathMix = 0.08f;
    r.breathFilterHz = 2000.0f;
    r.formantEnvShift = 0.18f;
}

// Works in three steps whose order matters: identity and common values, then the tables, then the
// few single settings that no table holds. Running the common setters after fill would wipe out
// the FM, waveguide and formant rows.
std::array<Record, builtInSynthPresetCount> buildRecords()
{
    std::array<Record, builtInSynthPresetCount> records {};

    for (size_t i = 0; i < records.size(); ++i)
    {
        auto& r = records[i];
        const auto& identity = identities[i];
        r.id = identity.id;
        r.name = identity.name;
        r.category = identity.category;
        r.role = identity.role;
        r.model = identity.model;
        r.macroDefaults = identity.macros;

        // Groups a model does not read hold the common values; the table rows below overwrite them.
        setCommonFm (r);
        setCommonWaveguide (r);
        setCommonFormants (r);
    }

    // The tables write to separate members, so the order among these calls is free as long as all
    // of them follow the loop above.
    fill (records, performance, performanceColumns);
    fill (records, vibrato, vibratoColumns);
    fill (records, toneAndChorus, toneAndChorusColumns);
    fill (records, oscillators, oscillatorsColumns);
    fill (records, filter, filterColumns);
    fill (records, filterEnvelope, filterEnvelopeColumns);
    fill (records, fm, fmColumns);
    fill (records, waveguide, waveguideColumns);
    fill (records, formants, formantsColumns);

    // One value for each of rows 20 to 23 in turn, so row 22 gets 28.
    const float ensembleDrift[] = { 25.0f, 20.0f, 28.0f, 16.0f };

    for (size_t i = 0; i < 4; ++i)
        records[20 + i].driftCutoffHz = ensembleDrift[i];

    // Rows 18 and 19 share model 3, and this flag marks the second as the acoustic kit.
    records[19].acousticKit = 1;
    return records;
}

const std::array<Record, builtInSynthPresetCount>& records()
{
    // A local static is built once, on the first call, and the language makes that safe when
    // several threads arrive together. References into it stay valid while the program runs.
    static const auto table = buildRecords();
    return table;
}

// Both ends are included. A row beyond the table would not fail but add row 0 again, because the
// record lookup falls back to it.
juce::Array<BuiltInSynthPresetInfo> infosOfRows (int first, int last)
{
    juce::Array<BuiltInSynthPresetInfo> list;

    for (int i = first; i <= last; ++i)
        list.add (getBuiltInSynthPresetInfo (i));

    return list;
}
} // namespace

// An invalid row gives row 0 instead of failing, so a caller that must notice an unknown preset
// has to check the index first, as presetModelOf does. The reference points into the shared table.
const BuiltInSynthPresetRecord& getBuiltInSynthPresetRecord (int row) noexcept
{
    return records()[(size_t) (juce::isPositiveAndBelow (row, builtInSynthPresetCount) ? row : 0)];
}

// Looks at the form alone and does not search the table: "studio:abc" passes although
// findBuiltInSynthPresetIndex gives -1 for it.
bool isBuiltInSynthPresetId (const juce::String& id)
{
    const auto lower = id.trim().toLowerCase();
    // Both prefixes are 7 characters long, so the length test demands at least one character after
    // the colon. Trimming comes first, so "analog: " is refused as well.
    return (lower.startsWith ("analog:") || lower.startsWith ("studio:")) && lower.length() > 7;
}

bool isAnalogSynthPresetId (const juce::String& id)
{
    const auto lower = id.trim().toLowerCase();
    return lower.startsWith ("analog:") && lower.length() > 7;
}

// Gives the row number, or -1 for an empty or unknown id. The whole id must match apart from case
// and outer spaces; display names are not searched.
int findBuiltInSynthPresetIndex (const juce::String& id)
{
    const auto lower = id.trim().toLowerCase();

    if (lower.isEmpty())
        return -1;

    for (int i = 0; i < builtInSynthPresetCount; ++i)
        if (lower == records()[(size_t) i].id)
            return i;

    return -1;
}

// An unknown id gives 0, which is also the model number of rows 0 to 8, so the result alone does
// not tell whether the preset exists.
juce::uint8 presetModelOf (const juce::String& id)
{
    const auto row = findBuiltInSynthPresetIndex (id);
    return row >= 0 ? getBuiltInSynthPresetRecord (row).voiceModel() : (juce::uint8) 0;
}

// Inherits the fallback of the record lookup: an invalid row describes row 0.
BuiltInSynthPresetInfo getBuiltInSynthPresetInfo (int row)
{
    const auto& r = getBuiltInSynthPresetRecord (row);
    return { r.id, r.name, r.category, r.role, r.voiceModel() };
}

// The bounds in these three functions are literal row numbers. A preset added to the table appears
// in the lists only after they are adjusted.
juce::Array<BuiltInSynthPresetInfo> getAllSynthPresets() { return infosOfRows (0, 23); }
juce::Array<BuiltInSynthPresetInfo> getAnalogSynthPresets() { return infosOfRows (0, 7); }
// Starts at 8, so it includes the 808 bass, which is a studio preset by id but shares its model
// number with the analog rows.
juce::Array<BuiltInSynthPresetInfo> getStudioSynthPresets() { return infosOfRows (8, 23); }

// Unknown ids must be handled before the record lookup, which would answer -1 with the macros of
// row 0. They get 0.5 for all eight instead.
std::array<float, 8> getPresetMacroDefaults (const juce::String& id)
{
    const auto row = findBuiltInSynthPresetIndex (id);

    if (row < 0)
    {
        std::array<float, 8> neutral;
        neutral.fill (0.5f);
        return neutral;
    }

    return getBuiltInSynthPresetRecord (row).macroDefaults;
}

juce::String synthModelName (int model)
{
    switch (model)
    {
        case fmTineModel: return "FM-Tine";
        case pluckModel: return "Pluck";
        case drumsModel: return "Drums";
        case ensembleModel: return "Ensemble";
        // Covers the analog model and also any number without a case of its own, so a new model
        // needs a case here or it is shown as Analog.
        default: return "Analog";
    }
}
} // namespace hxv
