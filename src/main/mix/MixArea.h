#pragma once

#include "main/AreaContext.h"
#include "main/MasterReferenceSwitch.h"
#include "main/common/ProjectEngineFollower.h"
#include "main/common/SessionSync.h"
#include "ui/FXUnit.h"
#include "ui/mixer/FXChainPanel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <utility>

/** The FX chain and the mixer: the chain editor's edits on their way to the backend (the engine
    follows the project's chains, which the editor writes), the coalesced chain rebuilds,
    which chain the editor shows, and which rendition plays, the Live Mix or the Master WAV
    reference, with its master-gain fade. It answers the chain editor and the mixer's FX and Live
    Mix buttons. Message thread only.
*/
class MixArea : public MixRequests,
                private AreaAnnouncements::Listener,
                private FXChainPanel::Listener,
                private ProjectEngineFollower::ChainsOwner
{
public:
    explicit MixArea (AreaContext& context);
    ~MixArea() override;

    /** What the frame adds to the announcements: an opened file's tracks reach the mixer. */
    AreaAnnouncements::Listener& getAnnouncementListener() noexcept { return *this; }
    /** What the project's follower gives this area: the chains to build again, a mixer edit. */
    ProjectEngineFollower::ChainsOwner& getEngineFollowerOwner() noexcept { return *this; }

    /** The chain editor shows the track's chain (an audio track's own), docked or in its rack. */
    void showFxChainForTrack (int trackIndex);
    /** A chain key chosen elsewhere ("track_N", "audio_track_N" or a bus) shown in the editor. */
    void handleFxChainTarget (const juce::String& chainKey) override;
    /** The device strip's edit of a chain: the editor takes it and the backend hears of it. */
    void fxChainEdited (const juce::String& chainKey, const juce::Array<FXUnit>& units);
    /** The app's own loading of a result into the workspace is no mixer edit: it switches nothing. */
    void loadResultMidiIntoWorkspace (const juce::File& midiFile) override;
    /** The hold a file load or a revert raises while it replaces the song, apart from the result
        load's above; gives the hold before. */
    bool setLiveMixSwitchSuppressed (bool suppressed) noexcept override
    {
        return std::exchange (liveMixSwitchSuppressed, suppressed);
    }

    /** Plays the live MIDI through the track instruments, or the backend's mastered reference;
        allowFade lets a move onto the reference during playback fade the master in. */
    void setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade) override;
    /** Works out whether the Master WAV reference or the Live Mix plays, and tells the views. */
    void updateMasterReferenceState (bool allowFade) override;
    /** One tick of the master-gain fade. */
    void stepMasterGainRamp() { masterSwitch.stepFade(); }
    MasterReferenceSwitch& getMasterReferenceSwitch() noexcept { return masterSwitch; }
    bool isMasterReferenceActive() const override { return masterSwitch.isMasterActive(); }

    /** The chain editor's chains, which follow the project's. */
    SessionSync::LiveChains& getLiveChains() noexcept { return liveChains; }

private:
    // ProjectEngineFollower::ChainsOwner
    /** Once, after this message: the engine takes the project's chains again. */
    void fxChainsChanged() override;
    /** Once for a burst, after this message: the engine builds this chain again from the project. */
    void fxChainChanged (const juce::String& chainKey) override;
    /** A mixer edit while the Master WAV reference plays switches to the Live Mix, which plays it. */
    void mixerEdited() override;

    // AreaAnnouncements::Listener: an opened file's tracks reach the mixer and the reference switch.
    void projectLoaded (bool audioFile) override;

    // FXChainPanel::Listener
    void chainsChanged (FXChainPanel*) override;
    void popOutRequested (bool popOut) override;

    /** The workspace's arrangement and the mixer, as the reference switch sees them. */
    struct ReferenceViews : MasterReferenceSwitch::Views
    {
        explicit ReferenceViews (const AreaPanels& p) : panels (p) {}
        bool arrangementShowsReference() override;
        void showReferenceInWorkspace (bool masterActive) override;
        bool hasMixer() override;
        bool mixerShowsReference() override;
        void showReferenceInMixer (bool masterActive, bool canSwitch) override;
        const AreaPanels& panels;
    };

    /** The chain editor's chains as the session sync reads them. */
    struct PanelChains : SessionSync::LiveChains
    {
        explicit PanelChains (FXChainPanel& p) : panel (p) {}
        bool anyUnitEnabled() override;
        FXChainPanel& panel;
    };

    FXChainPanel& chainEditor() const { return *context.panels.fxChain; }

    AreaContext& context;
    ReferenceViews referenceViews { context.panels };
    MasterReferenceSwitch masterSwitch { context.engine, referenceViews };
    PanelChains liveChains { chainEditor() };
    void pushPendingFxChains();

    bool fxChainPushPending = false, wholeFxChainPushPending = false;
    juce::StringArray pendingFxChainKeys;
    bool suppressLiveMixSwitch = false;
    bool liveMixSwitchSuppressed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MixArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixArea)
};
