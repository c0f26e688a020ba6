#pragma once

#include "backend/GenerationResult.h"
#include "main/AreaContext.h"
#include "ui/arrangement/TakeLanePanel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

class OSCBridge;

/** The takes of the song: the take lanes and what a comp click, an audition, a rating or a comp
    export does to the project, the engine and the backend. It answers the take lanes panel and the
    backend's take notices, which the frame hands over. Message thread only.
*/
class TakesArea : public TakesRequests,
                  private AreaAnnouncements::Listener,
                  private TakeLanePanel::Listener
{
public:
    explicit TakesArea (AreaContext& context);
    ~TakesArea() override;

    /** A take chip of a track header: the track plays that take, the take lanes and the backend follow. */
    void selectTrackTake (int trackIndex, int takeNumber);
    /** The takes a multi-take generation wrote as files ({"tracks": {name: [takes]}}) become the
        project's takes of those tracks. */
    void importGeneratedTakes (const juce::String& takesJson);
    /** Fills the take lanes from a takes description, or from the project's takes when it is
        empty, puts each row on the project's active take and ratings, or clears and hides them.
        False, with the lanes left as they were, when the description is not JSON. */
    bool refreshTakeLanes (const juce::String& description, bool showPanel) override;
    /** An opened audio file has no takes: the lanes and the comp are cleared. */
    void clearTakeLanes();
    /** The engine plays the project's MIDI: swapped in live over the master reference (which then
        gives way to the live mix) or while playing, else loaded afresh. */
    void reloadEngineMidiFromProject (bool startPlayback);
    /** The panel's comp selection, plus each project track with takes that no row names. */
    std::map<juce::String, juce::String> buildBackendCompSelection() const;
    /** A take edit is changing notes: the frame posts no engine refresh for them. */
    bool isTakeSwitchInProgress() const noexcept { return takeSwitchInProgress; }
    /** Before recording: a solo take audition gives the engine the project's MIDI back. */
    void endSoloTakeAudition() override;

    // The backend's take notices, handed over by the frame (its bridge listener).
    /** The backend's takes and its confirmed take; each is carried out in a posted call. */
    void takesAvailable (const juce::String& json);
    void takeSelected (const juce::String& track, const juce::String& takeId);
    void takeRendered (const juce::String& track, const juce::String& outputPath);
    /** A backend error ends the comp render that waits for its file. */
    void backendErrorReceived();

    /** The comp export choosers' answers; tests call them with the file a user would choose. */
    void compMidiFileChosen (const juce::File& file);
    void compMasterFileChosen (const juce::File& file);
    /** The preference call's params for a rating (above 0 like, below dislike, 0 clear). */
    juce::var buildTakePreferenceParams (const juce::String& track, const juce::String& take, int rating) const;
    /** The project file's name without extension, else the agent thread id. */
    static juce::String takeSessionName (const juce::String& projectPath, const juce::String& threadId);
    bool isCompRenderPending() const noexcept { return compRenderPending; }

    /** What the frame adds to the announcements: an opened file's lanes, and the takes an applied
        result wrote. */
    AreaAnnouncements::Listener& getAnnouncementListener() noexcept { return *this; }

private:
    // AreaAnnouncements::Listener: an opened audio file has no takes; any other brings the project's.
    void projectLoaded (bool audioFile) override;
    void resultApplied (const GenerationResult& result, const AppliedGeneration&) override
    {
        importGeneratedTakes (result.takes);
    }

    // TakeLanePanel::Listener
    void takeSelectedForComp (const juce::String& track, const juce::String& takeId, const juce::String& midiPath) override;
    void takeAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath) override;
    void renderCompRequested() override;
    void auditionStopRequested (const juce::String& track) override;
    void resetCompRequested() override;
    void commitCompRequested() override;
    void playFavoritesRequested() override;
    void exportCompLiveMixRequested() override;
    void exportCompMidiRequested() override;
    void exportCompMasterRequested() override;
    void takeRated (const juce::String& track, const juce::String& take, TakeRating rating) override;
    void saveCompProjectRequested() override;
    void closeRequested() override;

    /** Puts a take on the track the name finds: the project's own take, else the take's MIDI file
        (the notes it replaces kept for one reset). False when nothing changed. */
    bool applyTakeToTrack (const juce::String& track, const juce::String& takeId, const juce::String& midiPath);
    void reportTakeStatus (const juce::String& text, juce::uint32 colour, bool onTransport);
    void clearAuditionMarks();
    void refreshArrangementTakeInfo();
    void postTakePreference (const juce::String& track, const juce::String& take, int rating);
    juce::String compExportStem() const;
    void launchCompExportChooser (const juce::String& title, const juce::String& extension, const juce::String& pattern,
                                  std::function<void (const juce::File&)> chosen);
    bool compRenderTransportReady (const juce::String& action, const juce::String& offlineText);
    void sendCompRender (OSCBridge& bridge, const juce::File& output);
    void finishCompRender (bool wasPending, const juce::File& target, const juce::String& outputPath);
    OSCBridge* oscBridge() const;
    TakeLanePanel& lanes() const { return *context.panels.takeLanes; }

    AreaContext& context;
    std::map<juce::String, juce::String> compedTakes; // track name to the take the project holds
    bool soloAuditionActive = false;   // a take audition replaced the engine's MIDI
    juce::MidiFile savedProjectMidi;   // the project's MIDI from before the first audition
    std::map<int, juce::ValueTree> takeSnapshots; // a track's notes before a take file replaced them
    bool takeSwitchInProgress = false; // a take edit is changing notes: no refresh is posted for them
    std::unique_ptr<juce::FileChooser> compExportChooser;
    bool compRenderPending = false;
    juce::File compRenderTarget; // the file or folder the pending comp render was asked to write

    JUCE_DECLARE_WEAK_REFERENCEABLE (TakesArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakesArea)
};
