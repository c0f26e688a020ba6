/*
 * Replaces placeholder instruments on the project's MIDI tracks with those a generation result
 * names. One pass matches listed instruments to tracks by category, the other matches patches by
 * role and family, and both fall back to the metadata record of the result's MIDI file. Each
 * writes the track's properties first, then changes the instrument when its file exists, and
 * announces the new id last. The passes share the project tree, so a track whose new id is no
 * longer a placeholder is skipped by a pass that runs later.
 */
#include "main/common/ResultInstruments.h"

#include "backend/GenerationResult.h"
#include "main/common/BackendPaths.h"
#include "main/common/InstrumentMatching.h"
#include "main/common/TrackSources.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

#include <map>
#include <vector>

namespace IDs = Project::IDs;

namespace
{
// A copy of the track's index and name, taken before any instrument is written, so matching does
// not depend on later changes to the tree.
struct PlaceholderTrack
{
    int index = 0;
    juce::String name;
};

bool isMidiTrack (const juce::ValueTree& node)
{
    return node.hasType (IDs::TRACK) && ! Project::isAudioTrack (node);
}

// Tracks on the drum channel are included here, unlike in applyInstrumentsUsed, which skips them.
std::vector<PlaceholderTrack> collectPlaceholderTracks (Project::ProjectState& project)
{
    std::vector<PlaceholderTrack> tracks;

    for (const auto& node : project.getMixerNode())
        if (isMidiTrack (node) && isPlaceholderInstrumentId (node.getProperty (IDs::instrumentId).toString()))
            tracks.push_back ({ (int) node.getProperty (IDs::index, 0), node.getProperty (IDs::name).toString() });

    return tracks;
}

/** The result's list under the key, else the project metadata's when the result's is missing or empty. */
juce::var resultListOrMetadata (const juce::var& fromResult, const GenerationResult& result,
                                const ResultInstrumentTargets& targets, const char* key)
{
    if (fromResult.isArray() && fromResult.size() > 0)
        return fromResult;

    return readProjectMetadataOutput (targets, result.midiPath, key);
}

void announce (ResultInstrumentTargets& targets, int index, const juce::String& id)
{
    // Calling an empty std::function throws, and the callback may be left empty.
    if (targets.instrumentChanged)
        targets.instrumentChanged (index, id);
}

// Settings the patch lacks are not reset: the track keeps whatever value it already holds for
// them. The null undo manager means that none of these writes becomes an undo step.
void writeVoice (juce::ValueTree& track, const SynthesisVoicePatch& voice)
{
    const std::pair<const SynthesisVoicePatch::Setting*, const juce::Identifier*> settings[] = {
        { &voice.attack, &IDs::defaultSynthAttack },
        { &voice.decay, &IDs::defaultSynthDecay },
        { &voice.sustain, &IDs::defaultSynthSustain },
        { &voice.release, &IDs::defaultSynthRelease },
        { &voice.cutoff, &IDs::defaultSynthCutoff },
        { &voice.cutoffVelocityDelta, &IDs::defaultSynthCutoffVelocityDelta },
        { &voice.lfoRate, &IDs::defaultSynthLfoRate },
        { &voice.lfoDepth, &IDs::defaultSynthLfoDepth },
    };

    // Kept out of the table above because the waveform is stored as a whole number, the others as
    // doubles.
    if (voice.waveform.present)
        track.setProperty (IDs::defaultSynthWaveform, juce::roundToInt (voice.waveform.value), nullptr);

    for (const auto& [s, property] : settings)
        if (s->present)
            track.setProperty (*property, (double) s->value, nullptr);
}
} // namespace

juce::var readProjectMetadataOutput (const ResultInstrumentTargets& targets, const juce::String& midiPath,
                                     const juce::String& key)
{
    if (midiPath.isEmpty() || ! targets.metadataRecord)
        return {};

    const auto record = targets.metadataRecord (midiPath);
    const auto outputs = record.isObject() ? record.getProperty ("outputs", {}) : juce::var();

    if (! outputs.isObject())
        return {};

    // Objects and arrays in a var are shared by reference, so without the deep copy a change to
    // the returned list would also change the record.
    return outputs.getProperty (juce::Identifier (key), {}).clone();
}

// Indexes the list by lower-case category, then looks up each track's role words in it. Entries
// are not used up, so one instrument can go to several tracks.
void applyInstrumentsUsed (const GenerationResult& result, ResultInstrumentTargets& targets)
{
    const auto list = resultListOrMetadata (result.instrumentsUsed, result, targets, "instruments_used");

    if (! list.isArray())
        return;

    std::map<juce::String, juce::var> byCategory;

    for (const auto& entry : *list.getArray())
    {
        if (! entry.isObject())
            continue;

        const auto category = entry.getProperty ("category", {}).toString().toLowerCase();

        // An entry without a path is not stored, so it cannot hold the category against a later
        // entry that has one.
        if (category.isNotEmpty() && entry.getProperty ("path", {}).toString().isNotEmpty())
            byCategory.emplace (category, entry); // the first entry of a category wins
    }

    if (byCategory.empty())
        return;

    auto& project = targets.project;

    for (const auto& node : project.getMixerNode())
    {
        if (! isMidiTrack (node))
            continue;

        const int index = node.getProperty (IDs::index, 0);
        const auto name = node.getProperty (IDs::name).toString();
        const auto currentId = node.getProperty (IDs::instrumentId).toString();
        const bool drumChannel = Project::isDrumChannelTrack (node);

        if (! isPlaceholderInstrumentId (currentId) || drumChannel)
            continue;

        juce::var chosen;

        // The order of the words decides, not the order of the list: with the words "lead" and
        // "synth" and entries for both categories, the track takes "lead".
        for (const auto& word : roleCandidatesForTrackName (name, result.genre))
            if (const auto found = byCategory.find (word); found != byCategory.end())
            {
                chosen = found->second;
                break;
            }

        if (! chosen.isObject())
            continue;

        const auto path = chosen.getProperty ("path", {}).toString();
        const auto entryName = chosen.getProperty ("name", {}).toString();
        const auto category = chosen.getProperty ("category", {}).toString();

        // A matching category is not enough: keepsExplicitInstrumentSource can still turn the path
        // down for this track name, and the track then keeps its placeholder.
        if (path.isEmpty() || ! keepsExplicitInstrumentSource (name, category, -1, false, path))
            continue;

        const auto id = instrumentIdForPath (path);

        if (id.isEmpty())
            continue;

        // The path need not name an existing file. Without one, the id is still set and announced,
        // but the track's path is not written and changeInstrument is not called.
        const bool existingFile = namesExistingFile (path);
        const auto fullPath = existingFile ? fileFromBackendPath (path).getFullPathName() : juce::String();
        auto displayName = entryName;

        // The listed name comes first, then the file's name, then the id.
        if (displayName.isEmpty())
            displayName = existingFile ? fileFromBackendPath (path).getFileNameWithoutExtension() : id;

        if (auto track = project.getTracks().getOrCreateTrack (index); track.isValid())
        {
            track.setProperty (IDs::instrumentId, id, nullptr);

            if (existingFile)
                track.setProperty (IDs::path, fullPath, nullptr);
        }

        if (existingFile)
            project.getInstruments().changeInstrument (index, displayName, fullPath);

        // Announced after the writes, so a listener that reads the track finds the new id there.
        announce (targets, index, id);
    }
}

// Works in two passes: the first assigns patches to tracks, the second writes. Whether a track was
// chosen twice is known only once all patches have been seen, so writing in the first pass would
// let the earlier patch through.
void applyInstrumentPatches (const GenerationResult& result, ResultInstrumentTargets& targets)
{
    const auto patches = resultListOrMetadata (result.instrumentPatches, result, targets, "instrument_patches");

    if (! patches.isArray())
        return;

    auto& project = targets.project;
    const auto placeholders = collectPlaceholderTracks (project);

    if (placeholders.empty())
        return;

    // Patches by track index; a list rather than one patch, so that a second choice shows up as a
    // size of 2.
    std::map<int, std::vector<juce::var>> chosenPatches;

    for (const auto& patch : *patches.getArray())
    {
        if (! patch.isObject())
            continue;

        const auto role = patch.getProperty ("track_role", {}).toString().toLowerCase();
        const auto profile = patch.getProperty ("patch_profile", {});
        const auto family = profile.isObject() ? profile.getProperty ("family", {}).toString().toLowerCase()
                                               : juce::String();

        if (role.isEmpty() || family.isEmpty())
            continue;

        const PlaceholderTrack* candidate = nullptr;
        int candidates = 0;

        // Role and family must both fit. If "Lead 1" and "Lead 2" both do, the count reaches 2 and
        // the patch is dropped, since nothing tells which track it was meant for. The pointer
        // stays valid because the vector no longer changes.
        for (const auto& track : placeholders)
            if (trackNameMatchesRole (track.name, role) && trackNameMatchesFamily (track.name, result.genre, family))
            {
                candidate = &track;
                ++candidates;
            }

        if (candidates == 1)
            chosenPatches[candidate->index].push_back (patch);
    }

    if (chosenPatches.empty())
        return;

    for (const auto& track : placeholders)
    {
        const auto found = chosenPatches.find (track.index);

        // A track chosen by two or more patches takes none of them.
        if (found == chosenPatches.end() || found->second.size() != 1)
            continue;

        const auto& patch = found->second.front();
        const auto path = singleSampleLayerPathHint (patch);

        if (path.isNotEmpty())
        {
            auto node = project.getTracks().getOrCreateTrack (track.index);

            // An empty id, from a path that is no instrument source or has no id, falls through to
            // the designed voice below.
            if (const auto id = isInstrumentSource (path) ? instrumentIdForPath (path) : juce::String(); id.isNotEmpty())
            {
                const bool existingFile = namesExistingFile (path);
                const auto fullPath = existingFile ? fileFromBackendPath (path).getFullPathName() : juce::String();
                auto displayName = existingFile ? fileFromBackendPath (path).getFileNameWithoutExtension() : id;

                // The patch's own display name is used only when the file or id gives none.
                if (displayName.isEmpty())
                    displayName = patch.getProperty ("display_name", {}).toString();

                if (node.isValid())
                {
                    node.setProperty (IDs::instrumentId, id, nullptr);

                    if (existingFile)
                        node.setProperty (IDs::path, fullPath, nullptr);
                }

                if (existingFile)
                    project.getInstruments().changeInstrument (track.index, displayName, fullPath);

                announce (targets, track.index, id);
                // Without this the designed voice below could replace the sample instrument just
                // set.
                continue;
            }
        }

        // Holds back the designed voice alone; a sample layer has already been handled above,
        // whatever SoundFont is in use.
        if (targets.generalMidiSoundFontInUse)
            continue;

        const auto voice = readSynthesisVoicePatch (patch);

        // A patch without any voice setting leaves the track as it was, rather than switching it
        // to "default_sine" with nothing to shape it.
        if (! voice.anyPresent())
            continue;

        if (auto node = project.getTracks().getOrCreateTrack (track.index); node.isValid())
        {
            node.setProperty (IDs::instrumentId, "default_sine", nullptr);
            writeVoice (node, voice);
            announce (targets, track.index, "default_sine");
        }
    }
}
