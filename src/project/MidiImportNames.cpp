/*
 * Derives the names and instrument id shown for an imported track from its MIDI track name, first
 * program and drum flag. describeImportedTrack cuts the name into parts, sends the part after a
 * colon through prettyInstrumentName, and falls back to the General MIDI name of the program when
 * there is no such part. The functions share nothing but constant tables, so they keep no state
 * between calls.
 */
#include "project/MidiImportNames.h"

namespace Project
{
namespace
{
// clang-format off
const char* const generalMidiNames[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel", "Music Box",
    "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer", "Drawbar Organ", "Percussive Organ",
    "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar Nylon", "Acoustic Guitar Steel", "Electric Guitar Jazz", "Electric Guitar Clean",
    "Electric Guitar Muted", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics", "Acoustic Bass",
    "Electric Bass Finger", "Electric Bass Pick", "Fretless Bass", "Slap Bass 1", "Slap Bass 2", "Synth Bass 1",
    "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings",
    "Orchestral Harp", "Timpani", "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2", "Soprano Sax", "Alto Sax", "Tenor Sax",
    "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina", "Lead 1 Square", "Lead 2 Sawtooth", "Lead 3 Calliope",
    "Lead 4 Chiff", "Lead 5 Charang", "Lead 6 Voice", "Lead 7 Fifths", "Lead 8 Bass+Lead", "Pad 1 New Age",
    "Pad 2 Warm", "Pad 3 Polysynth", "Pad 4 Choir", "Pad 5 Bowed", "Pad 6 Metallic", "Pad 7 Halo", "Pad 8 Sweep",
    "FX 1 Rain", "FX 2 Soundtrack", "FX 3 Crystal", "FX 4 Atmosphere", "FX 5 Brightness", "FX 6 Goblins",
    "FX 7 Echoes", "FX 8 Sci-fi", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
    "Reverse Cymbal", "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring",
    "Helicopter", "Applause", "Gunshot"
};

// A spelling found in track names and the display name it stands for.
struct InstrumentWord
{
    const char* word;
    const char* name;
};

// The text is lowercased before the comparison, so a word written here with a capital would never
// match.
const InstrumentWord instrumentWords[] = {
    { "masenqo", "Masenqo" }, { "masinko", "Masenqo" },     { "krar", "Krar" },
    { "washint", "Washint" }, { "kebero", "Kebero" },       { "begena", "Begena" },
    { "atamo", "Atamo" },     { "rhodes", "Rhodes" },       { "epiano", "Electric Piano" },
    { "e_piano", "Electric Piano" }, { "808", "808 Bass" }, { "808_bass", "808 Bass" },
    { "synth_lead", "Synth Lead" },  { "synth_bass", "Synth Bass" },
};
// clang-format on
} // namespace

juce::String gmProgramName (int program)
{
    // The range check guards the array. A program outside it, such as 200, gives "GM Program 200".
    if (program >= 0 && program < 128)
        return generalMidiNames[program];

    return "GM Program " + juce::String (program);
}

bool isImportedController (int controllerNumber)
{
    switch (controllerNumber)
    {
        case 0:
        case 1:
        case 5:
        case 7:
        case 10:
        case 11:
        case 32:
        case 64:
        case 65:
        case 74:
            return true;
        default:
            return false;
    }
}

juce::String prettyInstrumentName (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    const auto lower = trimmed.toLowerCase();

    // The whole text has to match: "808" gives "808 Bass", but "808 kick" goes on to the word
    // split and gives "808 Kick".
    for (const auto& entry : instrumentWords)
        if (lower == entry.word)
            return entry.name;

    juce::StringArray words;
    words.addTokens (trimmed.replaceCharacter ('_', ' '), " ", "");
    words.removeEmptyStrings();

    // Only the first letter is raised and the rest is kept, so "low_LEAD" becomes "Low LEAD".
    for (auto& word : words)
        word = word.substring (0, 1).toUpperCase() + word.substring (1);

    return words.joinIntoString (" ");
}

// "Lead: masenqo [x]" loses its bracket part, then splits into the prefix "Lead" and the word
// "Masenqo". That displays as "Masenqo (Lead)", and with no program and no drums the id is
// "gm_program:masenqo".
ImportedTrackNaming describeImportedTrack (const juce::String& trackName, int program, bool isDrums)
{
    auto display = trackName.trim();

    // A name that begins with a bracket is kept whole, since cutting there would leave nothing.
    if (const int bracket = display.indexOfChar ('['); bracket > 0)
        display = display.substring (0, bracket).trim();

    juce::String prefix, word;

    if (const int colon = display.indexOfChar (':'); colon > 0)
    {
        prefix = display.substring (0, colon).trim();
        word = prettyInstrumentName (display.substring (colon + 1));
    }

    ImportedTrackNaming naming;

    if (word.isNotEmpty())
    {
        // The prefix is dropped when it only repeats the word: "Krar: krar" displays as "Krar".
        naming.displayName =
            prefix.isNotEmpty() && !prefix.equalsIgnoreCase (word) ? word + " (" + prefix + ")" : word;
        naming.instrumentName = word;

        // A program decides the id before the drum flag does, and the word is used only when both
        // are absent. "Electric Piano" then gives "gm_program:electric_piano".
        if (program >= 0)
            naming.instrumentId = "gm_program:" + juce::String (program);
        else if (isDrums)
            naming.instrumentId = "gm_program:drums";
        else
            naming.instrumentId = "gm_program:" + word.toLowerCase().replaceCharacter (' ', '_');

        return naming;
    }

    // Reached without a colon or with nothing after it, so "Lead:" stays as it is. A blank track
    // name is handed back unchanged.
    naming.displayName = display.isNotEmpty() ? display : trackName;

    // With neither a program nor drums, the instrument name and id stay empty and the import
    // leaves those properties off the track.
    if (program >= 0)
    {
        naming.instrumentName = gmProgramName (program);
        naming.instrumentId = "gm_program:" + juce::String (program);
    }
    else if (isDrums)
    {
        naming.instrumentName = "Drums";
        naming.instrumentId = "gm_program:drums";
    }

    return naming;
}
} // namespace Project
