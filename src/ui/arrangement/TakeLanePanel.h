#pragma once

#include "ui/arrangement/TrackTakeLaneContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

/** The take-comping drawer: one row per track of a multi-take generation. It does no audio,
    project or backend work itself; every action becomes a status text and a listener call, and
    the main component feeds it takes, active takes, ratings and confirmations. Message thread only. */
class TakeLanePanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void takeSelectedForComp (const juce::String& track, const juce::String& takeId, const juce::String& midiPath) = 0;
        virtual void takeAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath) = 0;
        virtual void auditionStopRequested (const juce::String& /*track*/) {}
        virtual void renderCompRequested() = 0;
        virtual void commitCompRequested() {}
        virtual void resetCompRequested() {}
        virtual void takeRated (const juce::String& /*track*/, const juce::String& /*takeId*/, TakeRating) {}
        virtual void playFavoritesRequested() {}
        virtual void exportCompMasterRequested() { renderCompRequested(); }
        virtual void exportCompLiveMixRequested() {}
        virtual void exportCompMidiRequested() {}
        virtual void saveCompProjectRequested() { commitCompRequested(); }
        virtual void closeRequested() {}
    };

    /** The rounded status text in the header. */
    class StatusPill : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        StatusPill();

        void setStatus (const juce::String& text, juce::Colour colour);
        const juce::String& getText() const noexcept { return text; }
        juce::Colour getColour() const noexcept { return colour; }
        /** The line that shows the text, narrowed rather than cut where the pill is short of room. */
        juce::Label& getTextLine() noexcept { return line; }
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::String text;
        juce::Colour colour { 0xffa6a6b2 };
        juce::Label line;
    };

    TakeLanePanel();
    ~TakeLanePanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Rebuilds every row from a takes description: {"tracks": {name: [takes]}}, or the track
        arrays as the description's own properties. */
    void setTakes (const juce::var& description);
    void clearLanes();
    void setStatus (const juce::String& text, juce::Colour colour);

    /** The row of a track: exact name, then ignoring case, then a base key only one row has. */
    TrackTakeLaneContainer* findTrackLane (const juce::String& trackName) const;
    void setActiveTake (const juce::String& trackName, const juce::String& takeReference);
    void setTakeRating (const juce::String& trackName, const juce::String& takeReference, int rating);
    /** The backend has taken a take selection; shows it and says so. */
    void confirmTakeSelection (const juce::String& trackName, const juce::String& takeReference);
    /** Every row's track name to its active take, rows without one left out. */
    std::map<juce::String, juce::String> getCompSelection() const;
    juce::String getTakeMidiPath (const juce::String& trackName, const juce::String& takeReference) const;
    int getPreferredHeight() const;

    int getLaneCount() const noexcept { return (int) lanes.size(); }
    const std::vector<std::unique_ptr<TrackTakeLaneContainer>>& getLanes() const noexcept { return lanes; }

    // The header's actions, as its buttons and menu run them.
    void pickFavorites();
    void resetComp();
    void showSaveCompMenu();
    void handleSaveCompMenuResult (int itemId);

    StatusPill& getStatusPill() noexcept { return statusPill; }
    juce::Label& getEmptyHintLabel() noexcept { return emptyHintLabel; }
    juce::Viewport& getLanesViewport() noexcept { return lanesViewport; }
    juce::TextButton& getPickFavoritesButton() noexcept { return pickFavoritesButton; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void layoutLanes();
    std::map<juce::String, juce::String> selectFavoriteTakes();
    void handleTakeSelected (const juce::String& track, const juce::String& takeId, const juce::String& midiPath);
    void handleAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath);
    void handleAuditionStopped (const juce::String& track);
    void handleTakeRated (const juce::String& track, const juce::String& takeId, TakeRating);

    juce::Label titleLabel;
    StatusPill statusPill;
    juce::TextButton pickFavoritesButton, resetButton, saveCompButton, closeButton;
    juce::Label emptyHintLabel;
    std::vector<std::unique_ptr<TrackTakeLaneContainer>> lanes;
    juce::Component lanesContent;
    juce::Viewport lanesViewport;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TakeLanePanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeLanePanel)
};
