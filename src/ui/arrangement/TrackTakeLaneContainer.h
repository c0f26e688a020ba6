#pragma once

#include "ui/arrangement/TakeLaneItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** One track's row of the take panel: its takes side by side, which one is comped and which one
    is auditioned. Message thread only. */
class TrackTakeLaneContainer : public juce::Component, public juce::SettableTooltipClient
{
public:
    std::function<void (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)> onTakeSelected;
    std::function<void (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)> onAuditionRequested;
    std::function<void (const juce::String& track)> onAuditionStopped;
    std::function<void (const juce::String& track, const juce::String& takeId, TakeRating)> onTakeRated;

    explicit TrackTakeLaneContainer (const juce::String& trackName);

    /** Rebuilds the items; the first take becomes the active one. */
    void setTakes (const std::vector<GenerationTake>& takes);

    /** The take id a take id, label or number refers to, or an empty text. */
    juce::String resolveTakeName (const juce::String& reference) const;
    /** A reference that resolves to nothing is kept as the active name while no item is active. */
    void setActiveTake (const juce::String& reference);
    /** Makes the first take active and returns its id (empty when the row has none). */
    juce::String selectFirstTake();
    /** The first Liked take, else the first not Disliked, else the first. */
    juce::String selectFavoriteTake();
    juce::String getTakeMidiPath (const juce::String& reference) const;
    void setTakeRating (const juce::String& reference, int rating);
    /** Clears the audition marks without calling back. */
    void clearAudition();
    void refreshSummary();

    const juce::String& getTrackName() const noexcept { return trackName; }
    const juce::String& getActiveTakeName() const noexcept { return activeTakeName; }
    const juce::String& getAuditionedTakeName() const noexcept { return auditionedTakeName; }
    const std::vector<std::unique_ptr<TakeLaneItem>>& getItems() const noexcept { return items; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TakeLaneItem* findItem (const juce::String& takeId) const;

    juce::String trackName, displayTitle, displaySubtitle;
    juce::Colour accentColour;
    juce::String activeTakeName, auditionedTakeName;
    std::vector<std::unique_ptr<TakeLaneItem>> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackTakeLaneContainer)
};
