// Instruments the window gives tracks without asking: the catalogue's suggestion for tracks that
#include "main/common/ProjectEngineSync.h"
// still play a placeholder, and the built-in synth presets a result's track list names.
#include "main/instruments/InstrumentsArea.h"

#include "backend/TrackTemplate.h"
#include "engine/AudioEngine.h"
#include "instruments/BuiltInSynthPresets.h"
#include "library/InstrumentCatalog.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/TrackInstrumentLoads.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "state/AppState.h"
#include "ui/workspace/VisualizationPanel.h"

namespace IDs = Project::IDs;

namespace
{
// The order of the texts is their priority: blank ones are passed over and the first with content
// comes back trimmed, so { "  ", " funk " } gives "funk". All blank gives an empty string.
juce::String firstNonEmpty (std::initializer_list<juce::String> texts)
{
    for (const auto& text : texts)
        if (text.trim().isNotEmpty())
            return text.trim();

    return {};
}

// An empty id is never looked up, and an id the catalogue does not list counts as not pinned.
bool hasPinnedRole (const hxv::InstrumentCatalog& catalog, const juce::String& id)
{
    const auto* item = id.isNotEmpty() ? catalog.findItem (id) : nullptr;
    return item != nullptr && item->pinned_role.isNotEmpty();
}

// The track's own program wins only when it is zero or more. A stored -1 falls through to the
// program the MIDI player has on the channel, just like a missing property.
int programOf (const juce::ValueTree& track, int channel, hxv::AudioEngine& engine)
{
    if (track.hasProperty (IDs::midiProgram))
        if (const int program = track.getProperty (IDs::midiProgram); program >= 0)
            return program;

    return engine.getMidiPlayer().getChannelProgram (channel);
}
} // namespace

// Decides whether a suggestion may replace a placeholder. The checks run by precedence: a pinned
// role, then the analog presets with their own rules, then sample instruments; any other kind is
// refused. The item may be null, since an analog id is judged by its text and needs no catalogue
// entry.
bool InstrumentsArea::shouldAutoAssign (const juce::String& suggestion, const juce::ValueTree& track, int channel,
                                      const juce::String& name, const juce::String& genre)
{
    auto& catalog = audioEngine.getInstruments().getInstrumentCatalog();
    const auto* item = catalog.findItem (suggestion);
    const bool gmInUse = audioEngine.getInstruments().isDefaultSoundFontLoadingOrLoaded();
    const int program = programOf (track, channel, audioEngine);
    const auto lowerGenre = genre.toLowerCase();
    // Read only by the moog_sub_bass rule below. It matches parts of the genre text, so
    // "west_coast_rap" counts too.
    const bool funk = lowerGenre.contains ("g_funk") || lowerGenre.contains ("gfunk")
                      || lowerGenre.contains ("west_coast") || lowerGenre.contains ("funk");

    // A pinned role is settled before the General MIDI advice and the channel 9 rule, so neither
    // can refuse it.
    if (item != nullptr && item->pinned_role.isNotEmpty())
        return true;

    if (hxv::isAnalogSynthPresetId (suggestion))
    {
        // The advice is asked only while the default SoundFont is loaded or on its way; otherwise
        // there is no General MIDI sound to keep. With no advice function set, the preset goes on
        // to the next rules.
        if (gmInUse && instrumentAdvice.keepsGmOverBuiltInPreset != nullptr
            && instrumentAdvice.keepsGmOverBuiltInPreset (program, channel, name, genre, suggestion))
            return false;

        // Counted from zero, channel 9 is General MIDI's percussion channel, so an analog preset
        // would take the place of a drum kit.
        if (channel == 9)
            return false;

        // Past the two refusals above, these need no further support from the track's name,
        // program or genre.
        static const juce::StringArray alwaysAssigned { "analog:gfunk_whine_lead", "analog:talkbox_lead",
                                                        "analog:classic_saw_lead", "analog:warm_analog_pad",
                                                        "analog:poly_synth_brass" };
        if (alwaysAssigned.contains (suggestion))
            return true;

        if (suggestion == "analog:moog_sub_bass")
        {
            const auto lowerName = name.toLowerCase();
            // Programs 32 to 37, counted from zero, are General MIDI's acoustic, electric and slap
            // basses, which keep their sound unless the name or genre points to a synth. Program
            // 33 named "Bass" in "jazz" is refused, "Sub Bass" on the same program is accepted,
            // and program 38 is accepted under any name.
            return program < 32 || program > 37 || lowerName.contains ("moog") || lowerName.contains ("synth")
                   || lowerName.contains ("sub") || lowerName.contains ("808") || funk;
        }

        // Other analog presets are not assigned from a suggestion alone.
        return false;
    }

    // Sample instruments are accepted by default: a refusal needs the default SoundFont in use, an
    // advice function, and that function answering that the General MIDI sound stays.
    if (item != nullptr && (item->source_type == "xpm" || item->source_type == "sfz" || item->source_type == "sf2"))
        return ! (gmInUse && instrumentAdvice.keepsGmOverSampleInstrument != nullptr
                  && instrumentAdvice.keepsGmOverSampleInstrument (program, channel, name, genre, item->source_type,
                                                                   item->family, item->canonical_role));

    return false;
}

// Visits each MIDI track in the mixer and changes those that have a slot, a placeholder
// instrument, a usable name and a suggestion that shouldAutoAssign accepts. The genre comes from
// the argument, then the last generation, then the current choice, where "auto" counts as no
// genre.
void InstrumentsArea::autoAssignTrackInstruments (const juce::String& genreArg)
{
    auto& project = appState.getProjectState();
    const auto currentGenreId = areas.generation->getCurrentGenreId();
    const auto genre = firstNonEmpty ({ genreArg, areas.generation->getLastGenerationGenre(), currentGenreId == "auto" ? juce::String() : currentGenreId });
    // The guard is set for every write below and gets its former value back however the method
    // ends.
    const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);

    for (auto track : project.getMixerNode())
    {
        if (! track.hasType (IDs::TRACK) || Project::isAudioTrack (track))
            continue;

        const int index = track.getProperty (IDs::index, 0);
        const int slot = getTrackMidiChannel (project, index);

        if (slot < 0)
            continue;

        const auto current = track.getProperty (IDs::instrumentId).toString().trim();

        // Only these forms count as placeholders, in any letter case. "gm_program:33" may be
        // replaced, while an id such as "sfz:/packs/Rhodes.sfz" is a real choice and stays.
        if (! (current.isEmpty() || current.equalsIgnoreCase ("default_sine") || current.startsWithIgnoreCase ("gm_program:")
               || current.startsWithIgnoreCase ("midi:")))
            continue;

        auto name = track.getProperty (IDs::name).toString().trim();

        // A name like "Track 3" says nothing about the sound, so the MIDI instrument name stands
        // in for it. The substitute only feeds the advice; the track is not renamed.
        if (name.isEmpty() || name.startsWithIgnoreCase ("Track "))
            name = track.getProperty (IDs::midiInstrumentName).toString().trim();

        if (name.isEmpty())
            continue;

        const int channel = Project::trackMidiChannel (track, slot);
        const auto suggestion = instrumentAdvice.suggestionFor (name, genre);

        if (suggestion.isEmpty() || ! shouldAutoAssign (suggestion, track, channel, name, genre))
            continue;

        closeTrackPluginEditor (index, false);
        ensureTrackSlots (slot);

        // The tree names the choice and the slot loads what it names; a read that fails gives the
        // track back what it had.
        if (! hxv::isBuiltInSynthPresetId (suggestion))
            autoAssignReplaced[index] = current;

        // With no undo manager passed, this write adds no undo step of its own. The id must be in
        // the tree before followTrackInstrument runs, because the slot loads what the tree names.
        track.setProperty (IDs::instrumentId, suggestion, nullptr);
        instrumentFollows.erase (index);
        followTrackInstrument (index, false);
    }
}

// Puts the built-in presets named by a result onto their tracks, together with their macro values.
// Unlike autoAssignTrackInstruments it does not require a placeholder: a track's present
// instrument is replaced unless a pinned role or the General MIDI advice holds it back.
void InstrumentsArea::applyResultTrackPresets (const juce::String& synthMacrosJson)
{
    const auto templates = parseTrackTemplates (synthMacrosJson);
    auto& project = appState.getProjectState();
    const auto mixer = project.getMixerNode();

    if (templates.empty() || ! mixer.isValid())
        return;

    const auto currentGenreId = areas.generation->getCurrentGenreId();
    const auto genre = firstNonEmpty ({ areas.generation->getLastGenerationGenre(), appState.getGenre(),
                                        currentGenreId == "auto" ? juce::String() : currentGenreId });
    const juce::ScopedValueSetter<bool> writing (instrumentWriteGuard, true);
    auto& catalog = audioEngine.getInstruments().getInstrumentCatalog();

    // Looks for a template's track by index, then by exact name, then by role, and moves on when a
    // step finds nothing. Audio tracks never match, so an index that lands on one falls through to
    // the name.
    auto findTrack = [&mixer] (const TrackTemplate& t) -> juce::ValueTree
    {
        auto midiTracks = [&mixer] (auto&& matches) -> juce::ValueTree
        {
            for (const auto& track : mixer)
                if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track) && matches (track))
                    return track;
            return {};
        };
        auto nameOf = [] (const juce::ValueTree& track) { return track.getProperty (IDs::name).toString().trim(); };
        auto gmNameOf = [] (const juce::ValueTree& track)
        { return track.getProperty (IDs::midiInstrumentName).toString().trim(); };

        if (t.trackIndex >= 0)
            if (auto hit = midiTracks ([&] (const juce::ValueTree& tr) { return (int) tr.getProperty (IDs::index, -1) == t.trackIndex; });
                hit.isValid())
                return hit;

        if (t.name.isNotEmpty())
            if (auto hit = midiTracks ([&] (const juce::ValueTree& tr)
                                       { return nameOf (tr).equalsIgnoreCase (t.name) || gmNameOf (tr).equalsIgnoreCase (t.name); });
                hit.isValid())
                return hit;

        // The role only has to occur within a name, so "bass" finds "Synth Bass". With several
        // such tracks, the first in mixer order is taken.
        if (t.role.isNotEmpty())
            return midiTracks ([&] (const juce::ValueTree& tr)
                               { return nameOf (tr).containsIgnoreCase (t.role) || gmNameOf (tr).containsIgnoreCase (t.role); });

        return {};
    };

    for (const auto& t : templates)
    {
        if (! hxv::isBuiltInSynthPresetId (t.preset))
            continue;

        auto track = findTrack (t);

        if (! track.isValid())
            continue;

        const int index = track.getProperty (IDs::index, -1);
        const int slot = getTrackMidiChannel (project, index);
        const auto name = track.getProperty (IDs::name).toString().trim();
        const auto current = track.getProperty (IDs::instrumentId).toString().trim();

        // A pinned role protects the track twice: when its present instrument has one, and when
        // the instrument suggested for its name has one, even if that is not loaded yet.
        if (slot < 0 || hasPinnedRole (catalog, current) || hasPinnedRole (catalog, instrumentAdvice.suggestionFor (name, genre)))
            continue;

        const int channel = Project::trackMidiChannel (track, slot);
        const int program = programOf (track, channel, audioEngine);

        if (audioEngine.getInstruments().isDefaultSoundFontLoadingOrLoaded() && instrumentAdvice.keepsGmOverBuiltInPreset != nullptr
            && instrumentAdvice.keepsGmOverBuiltInPreset (program, channel, name, genre, t.preset))
            continue;

        // An editor must not stay open over a plug-in the preset replaces.
        closeTrackPluginEditor (index, false);
        ensureTrackSlots (slot);

        track.setProperty (IDs::instrumentId, t.preset, nullptr);
        instrumentFollows.erase (index);
        followTrackInstrument (index, false);
        // The reset comes before the values below, so macros the template leaves out do not keep
        // settings made for the previous preset. Resetting afterwards would wipe the new values.
        project.getSynthSettings().resetSynthMacros (index, false);

        for (int macro = 0; macro < TrackTemplate::numMacros; ++macro)
        {
            // The flag tells a macro that was given from one that was not; the value alone could
            // not.
            if (! t.macroSet[(size_t) macro])
                continue;

            // The project follower carries the value into the slot.
            project.getSynthSettings().setSynthMacro (index, macro, t.macroValues[(size_t) macro], false);
        }

        track.setProperty (IDs::synthMacroSource, t.source.isNotEmpty() ? t.source : juce::String ("ai"), nullptr);

        if (t.macrosJson.isNotEmpty())
            track.setProperty (IDs::synthMacroAiBaseline, t.macrosJson, nullptr);
    }

    if (panels.workspace != nullptr)
        panels.workspace->syncSynthPanelToSelectedTrack();
}
