#pragma once

#include "ui/arrangement/GenerationTake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One take in a track's row of the take panel: clicked to comp it, with an audition toggle and
    Like and Dislike buttons. Its owner row keeps which take is active. Message thread only. */
class TakeLaneItem : public juce::Component, public juce::SettableTooltipClient
{
public:
    std::function<void (const juce::String& takeId, const juce::String& midiPath)> onSelect;
    std::function<void (const juce::String& takeId, const juce::String& midiPath)> onAudition;
    std::function<void()> onStopAudition;
    std::function<void (const juce::String& takeId, TakeRating)> onRated;

    /** index is the 1-based position in the row. */
    TakeLaneItem (const GenerationTake& take, int index);

    const GenerationTake& getTake() const noexcept { return take; }
    const juce::String& getTakeId() const noexcept { return take.takeId; }
    const juce::String& getLabel() const noexcept { return label; }
    int getIndex() const noexcept { return index; }

    /** Shows the rating without calling back. */
    void setRating (TakeRating);
    TakeRating getRating() const noexcept { return rating; }
    /** The given rating, or none when the take has it already; then onRated. */
    void toggleRating (TakeRating);

    void setActive (bool);
    bool isActiveTake() const noexcept { return isActive; }
    void setAuditioning (bool);
    bool isAuditioningTake() const noexcept { return isAuditioning; }

    juce::TextButton& getAuditionButton() noexcept { return auditionButton; }
    juce::TextButton& getLikeButton() noexcept { return likeButton; }
    juce::TextButton& getDislikeButton() noexcept { return dislikeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void refreshAuditionButton();
    void paintBadge (juce::Graphics&, float x, int room);

    GenerationTake take;
    int index;
    juce::String label, variationName, variationBadge;
    bool isActive = false, isHovered = false, isAuditioning = false;
    TakeRating rating = TakeRating::none;
    juce::TextButton auditionButton { ">" }, likeButton { "+" }, dislikeButton { "-" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeLaneItem)
};
