#pragma once

#include "ui/arrangement/SharedInstrumentCatalog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace UI
{
/** A scanned VST3 instrument offered by the picker. */
struct Vst3InstrumentChoice
{
    juce::String id, name;
};

/** The header row of one track: badge, name, buttons, instrument picker or audio input, fader, pan,
    meter and take chips. Reports mute, solo, fader and pan to its Listener, which writes them through
    the project (a header with no listener that does writes them to the node itself); writes input
    settings straight to the track node; everything else it reports through its Listener. Message
    thread only. */
class TrackHeaderComponent : public juce::Component, private juce::ValueTree::Listener
{
public:
    /** A combo box that runs a hook just before its popup opens. */
    class LazyCatalogComboBox : public juce::ComboBox
    {
    public:
        LazyCatalogComboBox() : juce::ComboBox (juce::String()) {}
        void showPopup() override;
        std::function<void()> onBeforePopup;
    };

    class CompactSynthButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    /** A mix control that leaves the right button to the header's menu: a right-click never
        moves the value nor makes an undo step. */
    class MixSlider : public juce::Slider
    {
    public:
        std::function<void()> onRightClick;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void headerClicked (TrackHeaderComponent*) {}
        virtual void expandToggled (TrackHeaderComponent*, bool) {}
        virtual void recordArmToggled (TrackHeaderComponent*, bool) {}
        virtual void overdubToggled (TrackHeaderComponent*, bool) {}
        virtual void muteToggled (TrackHeaderComponent*, bool) {}
        virtual void soloToggled (TrackHeaderComponent*, bool) {}
        /** A fader or pan gesture begins: a drag, a double-click reset or a key step; the
            property says which (volume or pan). */
        virtual void mixGestureStarted (TrackHeaderComponent*, const juce::Identifier& /*property*/) {}
        virtual void volumeChanged (TrackHeaderComponent*, float /*gain*/) {}
        virtual void panChanged (TrackHeaderComponent*, float /*pan*/) {}
        virtual void nameEdited (TrackHeaderComponent*, const juce::String&) {}
        virtual void deleteRequested (TrackHeaderComponent*) {}
        virtual void instrumentSelected (TrackHeaderComponent*, const juce::String&) {}
        virtual void loadSoundFontRequested (TrackHeaderComponent*) {}
        virtual void loadSfzRequested (TrackHeaderComponent*) {}
        virtual void duplicateRequested (TrackHeaderComponent*) {}
        virtual void moveRequested (TrackHeaderComponent*, int) {}
        virtual void openInPianoRollRequested (TrackHeaderComponent*) {}
        virtual void colourChosen (TrackHeaderComponent*, juce::Colour) {}
        virtual void inputMonitorModeChanged (TrackHeaderComponent*, int) {}
        virtual void inputChannelChanged (TrackHeaderComponent*, int, bool, bool) {}
        virtual void importAudioRequested (TrackHeaderComponent*) {}
        virtual void inputTrimRequested (TrackHeaderComponent*) {}
        virtual void vocalFxChainRequested (TrackHeaderComponent*) {}
        virtual void pluginEditorToggled (TrackHeaderComponent*) {}
        virtual void synthControlsToggled (TrackHeaderComponent*) {}
        virtual void takeChipClicked (TrackHeaderComponent*, int) {}
    };

    explicit TrackHeaderComponent (int trackIndex);
    ~TrackHeaderComponent() override;

    void setTrackTree (juce::ValueTree tree);
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setSelected (bool);
    void setExpanded (bool);
    void setTrackColour (juce::Colour);
    void setTrackName (const juce::String&);
    const juce::String& getTrackName() const noexcept { return trackName; }
    void setTrackIndex (int);
    void setIsAudioTrack (bool);
    void setRecordArmState (bool armed, bool overdub);
    /** Linear gains of the track's current level and peak, fed by the arrangement's timer. */
    void setMeterLevels (float level, float peak);
    void setTakeInfo (int count, int activeTake, const std::vector<int>& ratings);
    void setFadersDimmed (bool);
    void setInputChannelNamesProvider (std::function<juce::StringArray()>);
    void refreshInputChannelList();
    /** Rebuilds the input channel list when the track list or the arrangement asks. */
    void refreshInputChannels();
    void applyTrackKind();
    void refreshFromTree();
    void syncStateToTree();

    // Instrument picker
    void setInstrumentById (const juce::String& id);
    void setInstrumentCatalog (std::shared_ptr<SharedInstrumentCatalog>);
    void setVst3Instruments (std::vector<Vst3InstrumentChoice>);
    void rebuildInstrumentMenu (bool full);
    juce::String getInstrumentDisplayText() const;
    int findCatalogIndex (const juce::String& id) const;
    void handleInstrumentChoice();
    void selectCatalogEntry (int index);
    void refreshSavedKits();
    /** Applies an id as the track's instrument and tells the listeners. */
    void applyInstrumentId (const juce::String& id);

    // Search and browse
    void showInstrumentSearchDialog();
    void showInstrumentSearchResults (const juce::String& query);
    void showInstrumentBrowseMenu();
    static juce::String formatSearchResultsHeader (const juce::String& query, int shown, int total);

    /** Acts on a context menu or popup result as the menus do; also what their async callbacks call. */
    void handleContextMenuResult (int result);
    juce::PopupMenu buildContextMenu() const;
    void handleCatalogMenuResult (int result, const std::shared_ptr<SharedInstrumentCatalog>& builtFrom);
    juce::PopupMenu buildSearchResultsMenu (const juce::String& query) const;
    juce::PopupMenu buildBrowseMenu() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Readable state
    int trackIndex = 0;
    juce::String trackName;
    bool isAudioTrack = false;
    juce::Colour trackColour { 0xff00ffff };
    bool selected = false, expanded = false;
    bool audioArmed = false, recordArmed = false, overdubArmed = false;
    bool muted = false, soloed = false, fadersDimmed = false;
    int monitorMode = 1;
    int inputChannel = 0;
    bool stereoInput = false;
    float meterLevel = 0.0f, meterPeak = 0.0f;
    bool dragging = false;
    int dragLastScreenY = 0;
    bool mixSliderDragging = false;
    juce::ValueTree trackTree;
    juce::String instrumentId, mpcKitName, mpcKitPath;
    std::function<juce::StringArray()> inputChannelNamesProvider;
    juce::Rectangle<int> badgeBounds, meterBounds;
    int takeCount = 0, activeTake = 0;
    std::vector<int> takeStates;
    std::vector<juce::Rectangle<int>> takeChipBounds;
    int hoveredTakeChip = -1;

    std::shared_ptr<SharedInstrumentCatalog> instrumentCatalog;
    std::vector<Vst3InstrumentChoice> vst3Instruments;
    juce::StringArray savedKitPaths;
    /** Where saved kits are listed from; empty means the user kit folder. */
    juce::File userKitFolder;
    std::map<int, int> comboItemCatalogIndex;
    /** The catalogue the combo's full menu was built from; its item ids index this one. */
    std::shared_ptr<SharedInstrumentCatalog> fullMenuCatalog;

    juce::Label nameLabel;
    LazyCatalogComboBox instrumentCombo;
    juce::TextButton pluginEditorButton { "UI" };
    CompactSynthButton synthControlsButton { "SYN" };
    LazyCatalogComboBox inputChannelCombo;
    juce::TextButton vocalFxButton { "FX" }, importAudioButton { "+ Audio" };
    juce::TextButton expandButton { ">" }, recordButton { "R" }, overdubButton { "OVR" };
    juce::TextButton inputMonitorButton { "I" }, muteButton { "M" }, soloButton { "S" };
    MixSlider volumeSlider, panSlider;

    /** The track list relays the listener calls; this header keeps the list's order. */
    juce::ListenerList<Listener> listeners;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void styleChildren();
    void updateVolumeTooltip();
    /** Tells the listeners of a fader or pan move, then writes the node if none of them did. */
    void reportMixChange (const juce::Identifier& property, float value);
    void updateInputMonitorButton();
    void updatePluginEditorButton();
    void updateSynthControlsButton();
    void onInputChannelChosen();
    void layoutTakeChips (juce::Rectangle<int>& pickerArea);
    void showContextMenu();
    void ensureCatalogue();
    void selectCatalogEntryFrom (const std::shared_ptr<SharedInstrumentCatalog>& catalogue, int index);
    void paintMeter (juce::Graphics&);
    void paintTakeChips (juce::Graphics&);

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackHeaderComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeaderComponent)
};
} // namespace UI
