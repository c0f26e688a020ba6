#pragma once

#include "ui/prompt/GenreSelector.h"

/** The role-slot genre mix composer the Mix button shows in a call-out box: a base genre and,
    per arrangement role, the genre whose character that role borrows. Apply and Clear act on the
    selector that opened it, then close the box. */
class GenreSelector::GenreMixPopover : public juce::Component
{
public:
    GenreMixPopover (GenreSelector& owner,
                     const juce::StringArray& genreIds,
                     const std::map<juce::String, GenrePackInfo>& catalogue,
                     const GenreMix& activeMix,
                     bool mixActive,
                     const juce::String& currentGenreId);

    /** The mix the boxes describe: the base box's genre, and each slot's genre unless "(Base)". */
    GenreMix buildMix() const;
    void applyGenreMixFromPopover();
    void clearGenreMixFromPopover();

    /** 0 base, then rhythm, harmony, bass, lead and mix targets. */
    juce::ComboBox& getBox (int row) noexcept { return *boxes[row]; }
    const juce::StringArray& getPopoverGenres() const noexcept { return genres; }
    juce::TextButton& getApplyButton() noexcept { return applyButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void closeEnclosingCallOutBox();
    juce::String genreOfSlotBox (int row) const;

    GenreSelector& owner;
    juce::Label titleLabel, subtitleLabel;
    juce::OwnedArray<juce::Label> rowLabels;
    juce::OwnedArray<juce::ComboBox> boxes;
    juce::TextButton clearButton{ "Clear Mix" }, applyButton{ "Apply Mix" };
    juce::StringArray genres;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenreMixPopover)
};
