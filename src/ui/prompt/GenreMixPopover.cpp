/*
 * Lets the user pick a base genre and, for five roles, either another genre or the base. The
 * constructor fills the boxes from the genre list and preselects the active mix, turning genres
 * into item ids; buildMix() turns the chosen ids back into genres. Apply and Clear hand the result
 * to the owning selector and then close the surrounding call-out. The selector is held by
 * reference, so it must outlive the popover.
 */
#include "ui/prompt/GenreMixPopover.h"

#include "ui/Palette.h"

namespace
{
constexpr int numRows = 6;
// The order is fixed: row 0 is the base and rows 1 to 5 are the slots. The `slots` array in the
// constructor and the row numbers in buildMix() follow it, so a change here must be made in all
// three.
const char* const rowNames[numRows] = { "Base Genre:", "Rhythm:", "Harmony:", "Bass:", "Lead:", "Mix Targets:" };
} // namespace

GenreSelector::GenreMixPopover::GenreMixPopover (GenreSelector& ownerToUse,
                                                  const juce::StringArray& genreIds,
                                                  const std::map<juce::String, GenrePackInfo>& catalogue,
                                                  const GenreMix& activeMix,
                                                  bool mixActive,
                                                  const juce::String& currentGenreId)
    : owner (ownerToUse)
{
    const auto primary = Palette::colour (Palette::primaryText);

    titleLabel.setText ("Role-Slot Genre Mix", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (13.5f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, primary);
    addAndMakeVisible (titleLabel);

    subtitleLabel.setText ("Blend groove, harmony, bass, lead, and mix targets across genres.",
                           juce::dontSendNotification);
    subtitleLabel.setFont (juce::Font (11.0f));
    subtitleLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    addAndMakeVisible (subtitleLabel);

    // A mix is built from definite genres, so the empty id and "auto" are not offered.
    for (const auto& id : genreIds)
        if (id.isNotEmpty() && id != "auto")
            genres.add (id);

    // Keeps the list from being empty, which lets the base fall back to genres[0] further down.
    if (genres.isEmpty())
        genres.add ("trap");

    // Shows the raw id when the catalogue has no entry for it or the entry has no display name.
    const auto itemText = [&catalogue] (const juce::String& id)
    {
        const auto it = catalogue.find (id);
        return it != catalogue.end() && it->second.displayName.isNotEmpty() ? it->second.displayName : id;
    };

    for (int row = 0; row < numRows; ++row)
    {
        auto* label = rowLabels.add (new juce::Label ({}, rowNames[row]));
        label->setFont (juce::Font (12.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, primary);
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);

        auto* box = boxes.add (new juce::ComboBox());
        box->setColour (juce::ComboBox::backgroundColourId, Palette::colour (Palette::fieldBackground));
        box->setColour (juce::ComboBox::outlineColourId, Palette::colour (Palette::fieldOutline));
        box->setColour (juce::ComboBox::textColourId, primary);
        box->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff1e90ff));

        // Slot boxes offer "(Base)" first: the role keeps the base genre's character.
        const int first = row == 0 ? 1 : 2;

        if (row > 0)
            box->addItem ("(Base)", 1);

        for (int i = 0; i < genres.size(); ++i)
            box->addItem (itemText (genres[i]), first + i);

        // Id 1 is the first genre in the base box and "(Base)" in a slot box, so each box starts
        // with a valid choice. It stays selected wherever the code below finds no match.
        box->setSelectedId (1, juce::dontSendNotification);
        addAndMakeVisible (box);
    }

    // The active mix decides the base if it names one, otherwise the current genre does. A base
    // that is empty or "auto" becomes the first listed genre.
    auto base = mixActive && activeMix.baseGenre.isNotEmpty() ? activeMix.baseGenre : currentGenreId;

    if (base.isEmpty() || base == "auto")
        base = genres[0];

    // Item ids start at 1 because a combo box uses 0 for no selection. The genre at index 2
    // therefore has id 3 here, but id 4 in a slot box, where "(Base)" takes id 1.
    if (const int index = genres.indexOf (base); index >= 0)
        boxes[0]->setSelectedId (index + 1, juce::dontSendNotification);

    if (mixActive)
    {
        const juce::String* slots[] = { &activeMix.slots.rhythm, &activeMix.slots.harmony, &activeMix.slots.bass,
                                        &activeMix.slots.lead, &activeMix.slots.mixTargets };

        // A slot that is empty or names an unlisted genre stays on "(Base)", and applying the mix
        // then writes it back as empty.
        for (int row = 1; row < numRows; ++row)
            if (const int index = genres.indexOf (*slots[row - 1]); slots[row - 1]->isNotEmpty() && index >= 0)
                boxes[row]->setSelectedId (index + 2, juce::dontSendNotification);
    }

    clearButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
    applyButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::accent));

    for (auto* b : { &clearButton, &applyButton })
    {
        b->setColour (juce::TextButton::textColourOffId, primary);
        b->setColour (juce::TextButton::textColourOnId, primary);
        addAndMakeVisible (*b);
    }

    clearButton.onClick = [this] { clearGenreMixFromPopover(); };
    applyButton.onClick = [this] { applyGenreMixFromPopover(); };

    // Setting the size calls resized(), which uses every label and box, so this has to follow the
    // loop that creates them.
    setSize (320, 272);
}

juce::String GenreSelector::GenreMixPopover::genreOfSlotBox (int row) const
{
    // Reverses the slot numbering: id 4 gives genres[2], while "(Base)" and no selection give an
    // empty string, which stands for the base genre.
    const int id = boxes[row]->getSelectedId();
    return id >= 2 ? genres[id - 2] : juce::String();
}

GenreMix GenreSelector::GenreMixPopover::buildMix() const
{
    GenreMix mix;
    const int baseId = boxes[0]->getSelectedId();
    mix.baseGenre = baseId >= 1 ? genres[baseId - 1] : juce::String();
    mix.slots.rhythm = genreOfSlotBox (1);
    mix.slots.harmony = genreOfSlotBox (2);
    mix.slots.bass = genreOfSlotBox (3);
    mix.slots.lead = genreOfSlotBox (4);
    mix.slots.mixTargets = genreOfSlotBox (5);
    return mix;
}

void GenreSelector::GenreMixPopover::applyGenreMixFromPopover()
{
    // The mix is read from the boxes and handed over before the call-out is told to close, while
    // the boxes still exist.
    owner.applyGenreMix (buildMix());
    closeEnclosingCallOutBox();
}

void GenreSelector::GenreMixPopover::clearGenreMixFromPopover()
{
    owner.clearGenreMix();
    closeEnclosingCallOutBox();
}

void GenreSelector::GenreMixPopover::closeEnclosingCallOutBox()
{
    // dismiss() only posts a message, so the popover is not deleted inside its own button's click.
    // Outside a call-out box nothing happens.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void GenreSelector::GenreMixPopover::paint (juce::Graphics& g) { g.fillAll (Palette::colour (Palette::panelBackground)); }

void GenreSelector::GenreMixPopover::resized()
{
    auto area = getLocalBounds().reduced (12, 10);
    // Cuts the next strip off the top. When less height is left than asked for, the strip is
    // shorter or empty, never negative.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    titleLabel.setBounds (take (20));
    subtitleLabel.setBounds (take (16));
    take (8);

    for (int row = 0; row < numRows; ++row)
    {
        auto line = take (26);
        rowLabels[row]->setBounds (line.removeFromLeft (juce::jmin (92, line.getWidth())));
        line.removeFromLeft (juce::jmin (6, line.getWidth()));
        boxes[row]->setBounds (line);
        take (5);
    }

    take (6);
    auto buttons = take (28);
    // Buttons are cut from the right, so Apply takes the outer edge and Clear sits to its left.
    applyButton.setBounds (buttons.removeFromRight (juce::jmin (96, buttons.getWidth())));
    buttons.removeFromRight (juce::jmin (8, buttons.getWidth()));
    clearButton.setBounds (buttons.removeFromRight (juce::jmin (96, buttons.getWidth())));
}
