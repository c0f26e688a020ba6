#pragma once

#include "backend/GenerationResult.h"
#include "main/AreaContext.h"
#include "main/common/RegenerationRules.h"
#include "project/RegenerationRevertRecord.h"
#include "ui/workspace/VisualizationPanel.h"

class GenerationWorkflow;
struct AppliedGeneration;

/** Regenerating a bar range of the song, as the arrangement, the chat or a repair asks, and the
    one revert point that the last regeneration leaves: its files and settings, brought back once.
    It answers the arrangement's regenerate request and the chat's Revert buttons; the requests go
    out through the generation workflow, which applies their results. Message thread only.
*/
class RegenerationArea : public RegenerationRequests,
                         private AreaAnnouncements::Listener,
                         private VisualizationPanel::Listener
{
public:
    RegenerationArea (AreaContext& context, GenerationWorkflow& generation);
    ~RegenerationArea() override;

    /** Regenerates bars [startBar, endBar) of the named tracks (every track when none is named);
        a critique is folded into the prompt. The previous files are kept for a revert. */
    void startRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                            const juce::String& critique, const juce::StringArray& sectionNames);
    /** The regeneration a targeted repair asks for, with its notes as the critique. */
    void requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                      const juce::String& notes, const juce::StringArray& sectionNames) override;
    /** Brings back the MIDI, Master WAV and settings from before the last regeneration, once. */
    void revertLastRegeneration();
    /** Revert of a regeneration card restored from the threads file: its stored files and settings. */
    void revertStoredRegeneration (const Project::RegenerationRevertRecord& record);
    const RegenerationUndoSnapshot& getRegenerationUndo() const noexcept { return regenerationUndo; }

    /** Remembers what the next regeneration compares against and shows a regeneration's overlays. */
    void noteAppliedResult (const GenerationResult& result, const AppliedGeneration& applied);

    /** What the frame adds to the announcements: an applied result is what the next regeneration
        compares against. */
    AreaAnnouncements::Listener& getAnnouncementListener() noexcept { return *this; }

private:
    // AreaAnnouncements::Listener
    void resultApplied (const GenerationResult& result, const AppliedGeneration& applied) override
    {
        noteAppliedResult (result, applied);
    }

    // VisualizationPanel::Listener: the arrangement's regenerate request. The rest is the frame's.
    void fileOpenRequested (const juce::File&) override {}
    void regenerateRequested (int startBar, int endBar, const juce::Array<int>& tracks) override;

    /** songTracks: the tracks' places among the song's MIDI tracks, which tell apart tracks of one name. */
    void beginRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                            const juce::String& critique, const juce::StringArray& sectionNames, bool repair,
                            const juce::Array<int>& songTracks = {});
    /** The request itself, once unsaved edits were asked about. */
    void sendRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                           const juce::String& critique, const juce::StringArray& sectionNames, bool repair,
                           const juce::Array<int>& songTracks);
    void clearRepairedBars();

    AppState& appState;
    hxv::AudioEngine& audioEngine;
    AreaFrame& frame;
    // Set once every area is built: used only after the constructors.
    const AreaRequests& areas;
    ProjectEngineSync& engineSync;
    const AreaPanels& panels;
    AreaAnnouncements& announcements;
    SongTimeline& timeline;
    GenerationWorkflow& generation;
    // The one revert point: the last regeneration replaces it, a revert uses it up.
    RegenerationUndoSnapshot regenerationUndo;
    bool regenerationStartedInMidiMode = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RegenerationArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegenerationArea)
};
