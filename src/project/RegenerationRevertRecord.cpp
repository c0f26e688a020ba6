/*
 * Converts the revert record to JSON and back, and checks whether its earlier files still exist.
 * toJson and fromJson wrap toVar and fromVar, with empty text standing for a record that is not
 * present. The keys must stay the same on both sides, or stored records lose those values when
 * read.
 */
#include "project/RegenerationRevertRecord.h"

#include "util/Json.h"

namespace Project
{
namespace
{
bool isExistingFile (const juce::String& path)
{
    // The path is checked to be absolute before a juce::File is made from it, as that constructor
    // expects. A folder does not count as existing.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
} // namespace

bool RegenerationRevertRecord::previousFilesExist() const { return isExistingFile (midiPath) || isExistingFile (audioPath); }

// The present flag is not written; fromVar sets it for any object it is given.
juce::var RegenerationRevertRecord::toVar() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("midi_path", midiPath);
    o->setProperty ("audio_path", audioPath);
    o->setProperty ("bpm", bpm);
    o->setProperty ("genre", genre);
    o->setProperty ("key", key);
    o->setProperty ("mode", mode);
    o->setProperty ("prompt", prompt);
    o->setProperty ("midi_sequence_mode", midiSequenceMode);
    o->setProperty ("start_bar", startBar);
    o->setProperty ("end_bar", endBar);

    juce::Array<juce::var> names;

    for (const auto& t : tracks)
        names.add (t);

    o->setProperty ("tracks", names);
    o->setProperty ("reverted", reverted);
    // The var takes over the reference-counted object, so nothing here deletes it.
    return juce::var (o);
}

RegenerationRevertRecord RegenerationRevertRecord::fromVar (const juce::var& value)
{
    RegenerationRevertRecord r;

    if (value.getDynamicObject() == nullptr)
        return r;

    // A missing key yields empty text.
    const auto text = [&value] (const char* key) { return value.getProperty (key, {}).toString(); };
    r.present = true;
    r.midiPath = text ("midi_path");
    r.audioPath = text ("audio_path");
    r.bpm = value.getProperty ("bpm", 0);
    r.genre = text ("genre");
    r.key = text ("key");
    r.mode = text ("mode");
    r.prompt = text ("prompt");
    r.midiSequenceMode = value.getProperty ("midi_sequence_mode", false);
    r.startBar = value.getProperty ("start_bar", 0);
    r.endBar = value.getProperty ("end_bar", 0);

    // A missing or non-array value leaves the track list empty, and entries that are not text are
    // dropped.
    if (const auto* names = value["tracks"].getArray())
        for (const auto& t : *names)
            if (t.isString())
                r.tracks.add (t.toString());

    r.reverted = value.getProperty ("reverted", false);
    return r;
}

juce::String RegenerationRevertRecord::toJson() const { return present ? util::toJson (toVar(), true) : juce::String(); }

RegenerationRevertRecord RegenerationRevertRecord::fromJson (const juce::String& json)
{
    return json.isEmpty() ? RegenerationRevertRecord() : fromVar (util::parseJson (json));
}
} // namespace Project
