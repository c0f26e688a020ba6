#pragma once

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "ui/arrangement/SharedInstrumentCatalog.h"
#include "ui/pads/MpcSampleChopComponent.h"
#include "ui/window/FloatingToolWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The sixteen-pad deck of a pad track. It takes computer keys only while its "Pad Keys" switch
    is on. Message thread only. */
class MpcPadDeckComponent : public juce::Component
{
public:
    /** A pad note shown in the piano roll while it is being recorded. */
    struct PadNoteMark
    {
        int note = 36;
        double startBeat = 0.0, lengthBeats = 0.25;
    };

    /** One note-repeat hit. */
    struct RepeatNote
    {
        int note = 36, velocity = 100;
        double startBeat = 0.0, lengthBeats = 0.25;
        bool startsUndoStep = false, advancesPlayhead = false;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A pad played in step mode. */
        virtual void mpcPadStepInput (int /*note*/, int /*velocity*/) {}
        /** A played pad or key released while recording. */
        virtual void mpcPadNoteRecorded (int /*note*/, int /*velocity*/, double /*startBeat*/, double /*lengthBeats*/,
                                         bool /*advancePlayhead*/)
        {
        }
        virtual void mpcPadNotesRecorded (const juce::Array<PadNoteMark>& /*marks*/) {}
        virtual double getQuantizedPlayheadBeat() { return -1.0; }
        virtual double getGridStepBeats() { return 0.25; }
        virtual void mpcKitLoaded (const juce::String& /*kitName*/, bool /*createNewTrack*/) {}
        /** The pad channel of the track that took the kit; -1 when none. */
        virtual int mpcKitLoadedResolveChannel (const juce::String& /*kitName*/, bool /*createNewTrack*/) { return -1; }
        virtual void mpcPadRecordStateChanged (int /*trackIndex*/, bool /*record*/, bool /*overdub*/) {}
        /** Notes the note repeat played while recording, for the piano roll to add. */
        virtual void mpcNoteRepeatNotesRecorded (const juce::Array<RepeatNote>& /*hits*/, bool /*startNewUndoStep*/) {}
        /** The deck's Timing Correct applied to the recorded notes. */
        virtual void mpcTimingCorrectRequested (int /*division*/, double /*swing*/) {}
        virtual void mpcStatusMessage (const juce::String& /*text*/) {}
        /** What the text said is over: a line that still shows it is cleared. */
        virtual void mpcStatusEnded (const juce::String& /*text*/) {}
        /** An instrument picked in the deck for its bound track: "mpc_pads" or a catalogue id. */
        virtual void mpcPadInstrumentChosen (int /*trackIndex*/, const juce::String& /*instrumentId*/) {}
    };

    /** Called on the message thread with a kit read into a sampler of its own. */
    using KitRead = std::function<void (const hxv::MpcPadSampler::LoadResult&, const hxv::MpcPadSampler&)>;
    /** Called on the message thread, instead of the KitRead, for a read that a newer load for the
        same track replaced, once that newer load has ended. */
    using KitReplaced = std::function<void()>;
    /** Reads a kit file off the message thread for the track (-1: one not made yet) and calls back
        on the message thread; a newer load for the same track drops an older one's callback and
        tells it so instead. */
    using KitReader = std::function<void (int trackIndex, const juce::File&, KitRead, KitReplaced)>;

    MpcPadDeckComponent (hxv::AudioEngine& engine, Project::ProjectState& project);
    ~MpcPadDeckComponent() override;

    /** The window hands the deck the worker its instrument loads run on; without one, kits are read
        at once. */
    void setKitReader (KitReader reader) { kitReader = std::move (reader); }
    /** Reads a kit with the reader; every kit the deck and the track headers load goes this way. */
    void readKit (int trackIndex, const juce::File& file, KitRead done, KitReplaced replaced = {});

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** True when the key played or released a pad. */
    bool handleKeyPress (const juce::KeyPress& key);
    /** Lets held pad keys go; always false. */
    bool keyStateChanged (bool isKeyDown) override;
    /** The deck wants computer keys: its "Pad Keys" switch is on and no text field has the focus. */
    bool wantsComputerKeys() const;

    bool isChopEditorPoppedOut() const noexcept { return chopPoppedOut; }
    /** Moves the chop editor into its own window ("Sample Chop Editor", 900 x 360) or back into the deck. */
    void setChopEditorPoppedOut (bool poppedOut);
    FloatingToolWindow* getChopWindow() const noexcept { return chopWindow.get(); }
    /** The deck's chop editor, which also grabs a page's sound as the live sampler. */
    bool hasChopEditor() const noexcept { return true; }
    /** Shows the chop editor, with or without a sample: in the deck, or its window brought to the front. */
    void showChopEditor();
    /** Reads an MPC drum program into a scratch sampler ("Loading Sample Kit: <file>..." meanwhile);
        once read the listeners name the pad channel that takes it (a new pad track when asked), the
        pads go there and into the bound track of the project, and "Loaded Sample Kit: <name>
        (<n> pads)" is reported. A failure changes nothing and reports "Failed to load Sample Kit:
        <reason>". */
    void loadKitFile (const juce::File& file, bool createNewTrack);
    /** Where the kit chooser starts: Documents/Orvane/UserKits when it exists, else Documents. */
    static juce::File defaultKitFolder();
    /** Shows a sample with its slices in the deck's chop editor, above the pads. */
    void openSampleInChopEditor (hxv::PadSampleData sample, double sampleRate,
                                 std::vector<hxv::ChopSliceRange> slices, double tempo, const juce::String& title);
    void closeChopEditor();
    bool isChopEditorOpen() const noexcept { return chopEditor.isVisible(); }
    MpcSampleChopComponent& getChopEditor() noexcept { return chopEditor; }

    void setRecordSwitch (bool on) { recordOn = on; }
    bool isRecordOn() const noexcept { return recordOn; }
    void setOverdubSwitch (bool on) { overdubOn = on; }
    bool isOverdubOn() const noexcept { return overdubOn; }
    /** Applies the transport's record mode to the switches, the engine's MIDI recording and the
        listeners, and shows the status text. */
    void setRecordMode (bool record, bool overdubOnly, const juce::String& statusText);
    void setBoundTrack (int trackIndex) { boundTrack = trackIndex; }
    /** Binds the deck to a track: its pads play on the given channel. */
    void setBoundTrack (int trackIndex, int channel, const juce::String& trackName)
    {
        boundTrack = trackIndex;
        boundChannel = channel;
        boundTrackName = trackName;
        repaint();
    }
    int getBoundTrack() const noexcept { return boundTrack; }
    int getBoundChannel() const noexcept { return boundChannel; }
    const juce::String& getBoundTrackName() const noexcept { return boundTrackName; }
    void setSelectedTrackIsPadTrack (bool isPadTrack) { selectedTrackIsPadTrack = isPadTrack; }
    /** Shows the pads of the project again (the samplers take the tracks' kits from the project's
        road to the engine). */
    void refreshFromProject();
    int getProjectRefreshCount() const noexcept { return projectRefreshes; }
    void releaseAllHeldPads() {}
    void refreshButtonStates() { repaint(); }
    void refreshControllerLeds (bool) {}
    void setStatusMessage (const juce::String& text);
    /** After a chop went onto the pads: hides the chop editor, shows the text and lights the
        pads that hold a sample. */
    void showPadsFromChop (const juce::String& statusText);
    void setPadMuteMode (bool on);
    bool padHasSample (int pad) const;
    const juce::String& getStatusMessage() const noexcept { return statusText; }
    void notifyPadRecordStateChanged (int trackIndex, bool record, bool overdub);

    /** The pad under a point, or -1. Pad 0 is bottom left, as on the hardware. */
    int padAt (juce::Point<int> position) const;
    juce::Rectangle<int> getPadBounds (int pad) const;
    int getHeldPad() const noexcept { return heldPad; }

    /** Replaces the deck's instrument choices as a whole: the catalogue's entries and the
        expansion presets by category, grouped as the track headers group them. */
    void setInstrumentChoices (const UI::PresetsByCategory& expansionPresets,
                               const std::vector<UI::SharedInstrumentCatalog::Entry>& entries);
    const UI::SharedInstrumentCatalog& getInstrumentChoices() const noexcept { return *instrumentChoices; }
    /** The Instrument button's menu: the pads first, then the choices by category. */
    juce::PopupMenu buildInstrumentMenu() const;
    /** Carries out the menu's answer; 0 (dismissed) does nothing. */
    void handleInstrumentMenuResult (int itemId);
    juce::TextButton& getInstrumentButton() noexcept { return instrumentButton; }

    juce::TextButton& getStepButton() noexcept { return stepButton; }
    juce::TextButton& getRepeatButton() noexcept { return repeatButton; }
    juce::ComboBox& getDivisionChoice() noexcept { return divisionChoice; }
    juce::TextButton& getTimingCorrectButton() noexcept { return timingCorrectButton; }
    juce::TextButton& getChopButton() noexcept { return chopButton; }
    juce::TextButton& getKitButton() noexcept { return kitButton; }
    /** The Kit button's choices: 1 "Load Kit...", 2 "Load Kit to New Track...". */
    void kitMenuChosen (int item);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void padPressed (int pad, float velocity);
    void padReleased();
    void applyRepeatSettings();
    /** While Record or Overdub is on, a played pad becomes a note of the bound track when it is let go. */
    void startRecordingNote (int note, int velocity);
    void finishRecordingNote();
    double askPlayheadBeat();
    double askGridStep();
    /** Shows a text of the deck's own and hands it to the listeners. */
    void report (const juce::String& text);
    void kitFileRead (const juce::File& file, bool createNewTrack, int trackAtStart,
                      const hxv::MpcPadSampler::LoadResult& result, const hxv::MpcPadSampler& scratch);

    hxv::AudioEngine& engine;
    Project::ProjectState& project;
    juce::ListenerList<Listener> listeners;
    bool padKeysEnabled = false;
    bool recordOn = false, overdubOn = false;
    int boundTrack = 0, boundChannel = 0;
    juce::String boundTrackName;
    bool selectedTrackIsPadTrack = false;
    int projectRefreshes = 0;
    juce::String statusText;
    int heldPad = -1;
    struct RecordingNote
    {
        int note = 36, velocity = 100;
        double startBeat = 0.0;
    };
    RecordingNote recording;
    bool recordingActive = false;
    juce::TextButton stepButton{ "Step" }, repeatButton{ "Repeat" }, timingCorrectButton{ "Timing Correct" };
    juce::TextButton chopButton{ "Chop" }, kitButton{ "Kit" };
    std::unique_ptr<juce::FileChooser> kitChooser;
    KitReader kitReader;
    juce::ComboBox divisionChoice;
    juce::TextButton instrumentButton { "Instrument..." };
    std::shared_ptr<UI::SharedInstrumentCatalog> instrumentChoices = UI::getDefaultSharedInstrumentCatalog();
    juce::Slider swingSlider{ juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Rectangle<int> padArea;
    MpcSampleChopComponent chopEditor;
    std::unique_ptr<FloatingToolWindow> chopWindow;
    bool chopPoppedOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcPadDeckComponent)
};
