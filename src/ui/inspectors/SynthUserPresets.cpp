/*
 * Stores the user's macro settings as a list of presets in one JSON file and reads them back.
 * Nothing is cached between calls: save and remove load the whole list, change it in memory and
 * hand it to write, which replaces the file. Both stop when the load reports an error, so a file
 * that cannot be understood is not overwritten. Errors travel as text through an optional pointer,
 * and load clears that text first, so an empty string afterwards means the read succeeded.
 */
#include "ui/inspectors/SynthUserPresets.h"

#include "instruments/BuiltInSynthPresets.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"

#include <cmath>

namespace UI
{
namespace
{
// Written by write and demanded by load: changing this text makes files already on disk
// unreadable, and save and remove then refuse to touch them.
constexpr const char* formatId = "synth_user_presets_v1";

void setError (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
}

// The keys here must match the ones load reads. The returned var shares ownership of the object,
// so nobody deletes it by hand.
juce::var toVar (const SynthUserPreset& preset)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", preset.id);
    object->setProperty ("name", preset.name);
    object->setProperty ("base_id", preset.baseId);
    juce::Array<juce::var> macros;
    for (const float value : preset.macros)
        macros.add ((double) value);
    object->setProperty ("macros", macros);
    return juce::var (object);
}
} // namespace

SynthUserPresets::SynthUserPresets (juce::File presetFile) : file (std::move (presetFile)) {}

juce::File SynthUserPresets::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvane Audio")
        .getChildFile ("Orvane")
        .getChildFile ("synth_user_presets.json");
}

juce::Array<SynthUserPreset> SynthUserPresets::load (juce::String* error) const
{
    setError (error, {});
    juce::Array<SynthUserPreset> presets;
    const auto file = getFile();
    // A missing file is an empty list without an error, which lets the first save go on and create
    // it.
    if (! file.existsAsFile())
        return presets;

    juce::String why;
    const auto root = util::parseJsonFile (file, &why);
    if (! root.isObject() || root.getProperty ("format", {}).toString() != formatId)
    {
        // The fixed text stands in when the parser left no reason of its own.
        setError (error, why.isNotEmpty() ? why : juce::String ("not a synth preset file"));
        return presets;
    }

    if (const auto* list = root.getProperty ("presets", {}).getArray())
        for (const auto& item : *list)
        {
            SynthUserPreset preset;
            preset.id = item.getProperty ("id", {}).toString().trim();
            preset.name = item.getProperty ("name", {}).toString().trim();
            preset.baseId = item.getProperty ("base_id", {}).toString().trim();
            // A preset of a synth this build does not have, or without a name, cannot be loaded.
            if (preset.id.isEmpty() || preset.name.isEmpty() || ! hxv::isBuiltInSynthPresetId (preset.baseId))
                continue;
            const auto defaults = hxv::getPresetMacroDefaults (preset.baseId);
            const auto* macros = item.getProperty ("macros", {}).getArray();
            for (size_t i = 0; i < 8; ++i)
            {
                // Values missing from a short or absent list come from the base preset's defaults;
                // the others are held to 0..1. A list of [0.2, 1.5] gives 0.2 and 1.0, then
                // defaults 2 to 7.
                const auto value = macros != nullptr && (int) i < macros->size() ? (double) (*macros)[(int) i] : (double) defaults[i];
                preset.macros[i] = std::isfinite (value) ? (float) juce::jlimit (0.0, 1.0, value) : defaults[i];
            }
            presets.add (preset);
        }
    return presets;
}

bool SynthUserPresets::save (SynthUserPreset& preset, juce::String* error) const
{
    preset.name = preset.name.trim();
    if (preset.name.isEmpty() || ! hxv::isBuiltInSynthPresetId (preset.baseId))
    {
        setError (error, "A preset needs a name and a built-in synth to start from.");
        return false;
    }

    juce::String why;
    auto presets = load (&why);
    if (why.isNotEmpty())
    {
        // Never overwrite a file we could not read: it may hold presets of a newer version.
        setError (error, "Could not read " + getFile().getFileName() + ": " + why);
        return false;
    }

    int replaced = -1;
    // Name and base together identify a preset, both without regard to case: "warm pad" replaces
    // "Warm Pad" on the same base, but is added beside it on another.
    for (int i = 0; i < presets.size(); ++i)
        if (presets[i].name.equalsIgnoreCase (preset.name) && presets[i].baseId.equalsIgnoreCase (preset.baseId))
            replaced = i;

    if (replaced >= 0)
    {
        // The replaced preset keeps its id and its place in the list, and the caller's object
        // takes over that id.
        preset.id = presets[replaced].id;
        presets.set (replaced, preset);
    }
    else
    {
        if (preset.id.isEmpty())
            preset.id = "user_" + juce::Uuid().toString().substring (0, 12);
        presets.add (preset);
    }
    return write (presets, error);
}

// An id that is not in the list is no failure: the list is written back as loaded and the write
// decides the result.
bool SynthUserPresets::remove (const juce::String& presetId, juce::String* error) const
{
    juce::String why;
    auto presets = load (&why);
    if (why.isNotEmpty())
    {
        setError (error, "Could not read " + getFile().getFileName() + ": " + why);
        return false;
    }
    // Counting down keeps the indices still to be visited valid after a removal.
    for (int i = presets.size(); --i >= 0;)
        if (presets[i].id == presetId)
            presets.remove (i);
    return write (presets, error);
}

bool SynthUserPresets::write (const juce::Array<SynthUserPreset>& presets, juce::String* error) const
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("format", formatId);
    juce::Array<juce::var> list;
    for (const auto& preset : presets)
        list.add (toVar (preset));
    root->setProperty ("presets", list);
    const auto file = getFile();

    if (! file.getParentDirectory().createDirectory())
    {
        setError (error, "Could not create " + file.getParentDirectory().getFullPathName());
        return false;
    }
    if (const auto written = util::replaceFileWithText (file, util::toJson (juce::var (root), false), "\n"); written.failed())
    {
        setError (error, "Could not write " + file.getFullPathName() + ": " + written.getErrorMessage());
        return false;
    }
    // Wipes text left in the caller's string by an earlier failed attempt.
    setError (error, {});
    return true;
}
} // namespace UI
