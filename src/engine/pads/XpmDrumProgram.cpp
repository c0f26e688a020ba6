/*
 * Reads a drum program's XML into sixteen pads, each with a sample, a note and its mix settings.
 * readXpmDrumProgram checks the file and finds the program node, then walks two lists with
 * forEachPad: the instruments, which readInstrument turns into samples and levels, and the note
 * map. The small child helpers match tag names without regard to case and give a fallback for
 * missing or malformed text, so a damaged value costs one setting and not the whole program.
 */
#include "engine/pads/XpmDrumProgram.h"

#include "library/PlayableItemChecks.h"
#include "util/XmlText.h"

#include <cmath>

namespace hxv
{
namespace
{
const juce::XmlElement* child (const juce::XmlElement& parent, const char* name)
{
    for (auto* c : parent.getChildIterator())
        if (c->getTagName().equalsIgnoreCase (name))
            return c;

    return nullptr;
}

juce::String childText (const juce::XmlElement& parent, const char* name)
{
    const auto* c = child (parent, name);
    return c != nullptr ? c->getAllSubText().trim() : juce::String();
}

float childFloat (const juce::XmlElement& parent, const char* name, float fallback)
{
    const auto text = childText (parent, name);

    if (text.isEmpty() || !text.containsOnly ("+-0123456789.eE"))
        return fallback;

    const float value = text.getFloatValue();
    return std::isfinite (value) ? value : fallback;
}

bool childBool (const juce::XmlElement& parent, const char* name, bool fallback)
{
    const auto text = childText (parent, name);

    if (text.equalsIgnoreCase ("true") || text == "1")
        return true;

    if (text.equalsIgnoreCase ("false") || text == "0")
        return false;

    return fallback;
}

int numberOf (const juce::XmlElement& e, int fallback)
{
    const auto text = e.getStringAttribute ("number").trim();
    // Fewer than six digits keeps the value well inside an int; a sign, a letter or a longer
    // number counts as no number at all.
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() < 6 ? text.getIntValue() : fallback;
}

/** Calls fn for each element of the list that names one of the first sixteen pads. Pads are
    numbered from 1 in most programs and from 0 in some; an element without a number counts by
    its position. */
template <typename Fn>
void forEachPad (const juce::XmlElement* list, const char* tag, Fn&& fn, XpmDrumProgram& program)
{
    if (list == nullptr)
        return;

    int base = 1;

    // The base can only drop from 1 to 0. A list whose lowest number is 3 keeps base 1, so its pad
    // 3 lands at index 2 and the empty pads before it are kept.
    for (auto* e : list->getChildWithTagNameIterator (tag))
        base = juce::jmin (base, numberOf (*e, 1));

    base = juce::jmax (0, base);
    int position = 0;

    for (auto* e : list->getChildWithTagNameIterator (tag))
    {
        // An element without a number gets position + base - base, which is its position. Number
        // 16 gives index 15 with base 1, but 16 with base 0, which the range check drops.
        const int pad = numberOf (*e, position + base) - base;
        ++position;

        if (juce::isPositiveAndBelow (pad, 16))
            fn (*e, program.pads[(size_t) pad]);
    }
}

/** Only references that stay below the program's folders are followed as written. */
juce::String safeReference (const juce::String& reference)
{
    const auto ref = reference.trim().replaceCharacter ('\\', '/');

    if (juce::File::isAbsolutePath (ref) || ref.startsWithChar ('/') || ref.startsWithChar ('~')
        || ref.containsChar (':'))
        return ref.fromLastOccurrenceOf ("/", false, false);

    // One ".." part anywhere reduces the reference to its file name: "../Kits/Kick.wav" becomes
    // "Kick.wav".
    for (const auto& part : juce::StringArray::fromTokens (ref, "/", ""))
        if (part == "..")
            return ref.fromLastOccurrenceOf ("/", false, false);

    return ref;
}

juce::File findLayerSample (const juce::XmlElement& layer, const juce::File& folder, juce::String& name)
{
    for (auto* tag : { "SampleFile", "SampleName" })
    {
        const auto ref = childText (layer, tag);

        if (ref.isEmpty())
            continue;

        // The display name comes from the first tag that has text, even when the file is then
        // found through the second.
        if (name.isEmpty())
            name = ref.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);

        if (const auto safe = safeReference (ref); safe.isNotEmpty())
            if (auto found = locateXpmSampleFile (folder, safe); found != juce::File())
                return found;
    }

    return {};
}

void readInstrument (const juce::XmlElement& instrument, const juce::File& folder, XpmDrumProgram::Pad& pad)
{
    const float volume = childFloat (instrument, "Volume", 1.0f);
    const float pan = childFloat (instrument, "Pan", 0.5f);
    const float tune = childFloat (instrument, "TuneCoarse", 0.0f) + childFloat (instrument, "TuneFine", 0.0f) / 100.0f;
    // The mute group and the one-shot flag are stored before the layers are looked at, so a pad
    // without a sample still carries them.
    pad.muteGroup = juce::jlimit (0, 32, (int) childFloat (instrument, "MuteGroup", 0.0f));
    pad.oneShot = childBool (instrument, "OneShot", true);

    const auto* layers = child (instrument, "Layers");

    if (layers == nullptr)
        return;

    // The first active layer whose sample is found fills the pad and ends the search. A layer with
    // a missing file is passed over, and the layers after the chosen one are ignored.
    for (auto* layer : layers->getChildIterator())
    {
        if (!layer->getTagName().equalsIgnoreCase ("Layer") || !childBool (*layer, "Active", true))
            continue;

        juce::String name;
        const auto file = findLayerSample (*layer, folder, name);

        if (file == juce::File())
            continue;

        const float layerPan = childFloat (*layer, "Pan", 0.5f);
        const float layerTune = childFloat (*layer, "TuneCoarse", 0.0f) + childFloat (*layer, "TuneFine", 0.0f) / 100.0f
                                + childFloat (*layer, "Pitch", 0.0f);
        pad.sampleFile = file;
        // The extension is dropped unless nothing would remain: "Kick.wav" becomes "Kick", while
        // ".wav" stays as it is.
        pad.sampleName = name.upToLastOccurrenceOf (".", false, false).isNotEmpty()
                             ? name.upToLastOccurrenceOf (".", false, false)
                             : name;
        pad.volume = juce::jlimit (0.0f, 1.5f, volume * childFloat (*layer, "Volume", 1.0f));
        // Both pans run from 0 to 1 with 0.5 as centre, and their offsets add up: 0.75 for the
        // instrument and 0.6 for the layer give 0.5 + 0.2 = 0.7.
        pad.pan = juce::jlimit (-1.0f, 1.0f, (pan - 0.5f) * 2.0f + (layerPan - 0.5f) * 2.0f);
        pad.tuneSemitones = juce::jlimit (-24.0f, 24.0f, tune + layerTune);
        return;
    }
}
} // namespace

bool readXpmDrumProgram (const juce::File& file, XpmDrumProgram& program, juce::String& error)
{
    // Cleared first, so that a failed call does not leave an earlier program's pads behind.
    program = {};

    if (!file.existsAsFile())
    {
        error = "Drum program not found: " + file.getFileName();
        return false;
    }

    juce::String why;
    const auto root = util::parseXmlFile (file, util::BadUtf8::replace, why);

    if (root == nullptr)
    {
        error = "Could not read the drum program " + file.getFileName() + ": " + why;
        return false;
    }

    const auto* node = root->getTagName().equalsIgnoreCase ("Program") ? root.get() : child (*root, "Program");

    if (node == nullptr)
    {
        error = "Not an MPC program: " + file.getFileName();
        return false;
    }

    // A program without a type attribute is accepted as a drum program; only a different type is
    // refused.
    if (const auto type = node->getStringAttribute ("type"); type.isNotEmpty() && !type.equalsIgnoreCase ("Drum"))
    {
        error = "Not a drum program (" + type + "): " + file.getFileName();
        return false;
    }

    program.name = childText (*node, "ProgramName");
    const auto folder = file.getParentDirectory();

    forEachPad (child (*node, "Instruments"), "Instrument",
                [&] (const juce::XmlElement& instrument, XpmDrumProgram::Pad& pad) { readInstrument (instrument, folder, pad); },
                program);
    // The note map works out its own number base, so it may count from 0 while the instruments
    // count from 1.
    forEachPad (child (*node, "PadNoteMap"), "PadNote",
                [] (const juce::XmlElement& entry, XpmDrumProgram::Pad& pad)
                {
                    const auto text = childText (entry, "Note");

                    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
                        pad.note = juce::jlimit (0, 127, text.getIntValue());
                },
                program);

    for (const auto& pad : program.pads)
        if (pad.sampleFile != juce::File())
            return true;

    error = "The drum program names no sample that can be found: " + file.getFileName();
    return false;
}
} // namespace hxv
