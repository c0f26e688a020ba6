/*
 * Shows one item per take to the right of a painted title column, and keeps the active and
 * auditioned names in step with the marks on the items. Item events arrive through callbacks wired
 * in setTakes, which update this row first and then call the outward callback with the track name
 * added. Methods that take a reference resolve it to a take id before they look for the item.
 * Changes to the takes, the active one or a rating end in refreshSummary, which rebuilds the
 * tooltip and repaints.
 */
#include "ui/arrangement/TrackTakeLaneContainer.h"

#include "ui/arrangement/TakeLaneColours.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace colours = TakeLaneColours;

TrackTakeLaneContainer::TrackTakeLaneContainer (const juce::String& name)
    : trackName (name)
    , accentColour (laneAccentColourForTrack (name))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto display = splitTrackDisplayName (name);
    displayTitle = display.title;
    displaySubtitle = display.subtitle;
    refreshSummary();
}

void TrackTakeLaneContainer::setTakes (const std::vector<GenerationTake>& takes)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The names go together with the items, since they would otherwise refer to takes the row no
    // longer holds.
    items.clear();
    activeTakeName.clear();
    auditionedTakeName.clear();

    int index = 0;

    for (const auto& take : takes)
    {
        // The index is raised before use, so the first take gets 1.
        auto item = std::make_unique<TakeLaneItem> (take, ++index);

        // The row's own state is updated before the outward call, so a handler that asks for the
        // active take already gets the new one.
        item->onSelect = [this] (const juce::String& takeId, const juce::String& path)
        {
            setActiveTake (takeId);

            if (onTakeSelected)
                onTakeSelected (trackName, takeId, path);
        };
        item->onAudition = [this] (const juce::String& takeId, const juce::String& path)
        {
            auditionedTakeName = takeId;

            // Each item is set to true or false, which also removes the mark from the take
            // auditioned before.
            for (auto& other : items)
                other->setAuditioning (other->getTakeId() == takeId);

            if (onAuditionRequested)
                onAuditionRequested (trackName, takeId, path);
        };
        item->onStopAudition = [this]
        {
            auditionedTakeName.clear();

            for (auto& other : items)
                other->setAuditioning (false);

            if (onAuditionStopped)
                onAuditionStopped (trackName);
        };
        item->onRated = [this] (const juce::String& takeId, TakeRating rating)
        {
            // The tooltip counts the Liked takes, so a new rating means building it again.
            refreshSummary();

            if (onTakeRated)
                onTakeRated (trackName, takeId, rating);
        };

        addAndMakeVisible (*item);
        items.push_back (std::move (item));
    }

    if (!items.empty())
    {
        // The mark is set directly on the item; onTakeSelected is not called for this default
        // choice.
        items.front()->setActive (true);
        activeTakeName = items.front()->getTakeId();
    }

    refreshSummary();
    // New items do not change the row's own size, so the layout has to be run by hand.
    resized();
}

TakeLaneItem* TrackTakeLaneContainer::findItem (const juce::String& takeId) const
{
    for (const auto& item : items)
        if (item->getTakeId() == takeId)
            return item.get();

    return nullptr;
}

// Tries the strictest reading first: exact id, id ignoring case, the number contained in an id,
// and last the position in the row. An exact id therefore wins over another that differs only in
// case.
juce::String TrackTakeLaneContainer::resolveTakeName (const juce::String& reference) const
{
    const auto r = reference.trim();

    if (r.isEmpty())
        return {};

    if (const auto* item = findItem (r))
        return item->getTakeId();

    for (const auto& item : items)
        if (item->getTakeId().equalsIgnoreCase (r))
            return item->getTakeId();

    const auto number = parseTakeNumber (r);

    if (number < 1)
        return {};

    for (const auto& item : items)
        if (parseTakeNumber (item->getTakeId()) == number)
            return item->getTakeId();

    // If no id carries the number, it counts as a position from 1: "2" gives the second item.
    if (number <= (int) items.size())
        return items[(size_t) number - 1]->getTakeId();

    return {};
}

void TrackTakeLaneContainer::setActiveTake (const juce::String& reference)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto name = resolveTakeName (reference);

    if (name.isEmpty())
        name = reference;

    for (auto& item : items)
        item->setActive (item->getTakeId() == name);

    activeTakeName = name;
    refreshSummary();
}

juce::String TrackTakeLaneContainer::selectFirstTake()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (items.empty())
        return {};

    const auto takeId = items.front()->getTakeId();
    setActiveTake (takeId);
    return takeId;
}

juce::String TrackTakeLaneContainer::selectFavoriteTake()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (items.empty())
        return {};

    const TakeLaneItem* favourite = nullptr;

    // The null check keeps the first hit of each pass. With ratings disliked, neither and liked,
    // the third take wins; without the liked one, the second does.
    for (const auto& item : items)
        if (favourite == nullptr && item->getRating() == TakeRating::liked)
            favourite = item.get();

    for (const auto& item : items)
        if (favourite == nullptr && item->getRating() != TakeRating::disliked)
            favourite = item.get();

    if (favourite == nullptr)
        favourite = items.front().get();

    const auto takeId = favourite->getTakeId();
    setActiveTake (takeId);
    return takeId;
}

juce::String TrackTakeLaneContainer::getTakeMidiPath (const juce::String& reference) const
{
    if (const auto* item = findItem (resolveTakeName (reference)))
        return item->getTake().midiPath;

    return {};
}

void TrackTakeLaneContainer::setTakeRating (const juce::String& reference, int rating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (auto* item = findItem (resolveTakeName (reference)))
        item->setRating (clampTakeRating (rating));

    // Done after the rating is set, so that the Liked count includes it.
    refreshSummary();
}

void TrackTakeLaneContainer::clearAudition()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (auditionedTakeName.isEmpty())
        return;

    auditionedTakeName.clear();

    for (auto& item : items)
        item->setAuditioning (false);
}

void TrackTakeLaneContainer::refreshSummary()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto tooltip = trackName;

    if (!items.empty())
    {
        // Three takes with one liked read as "name | 3 takes | Active: label | 1 Liked". The
        // active part is left out when no item is active, and the Liked part when the count is 0.
        tooltip << " | " << (int) items.size() << (items.size() == 1 ? " take" : " takes");

        for (const auto& item : items)
        {
            if (item->isActiveTake())
            {
                tooltip << " | Active: " << item->getLabel();
                break;
            }
        }

        int liked = 0;

        for (const auto& item : items)
            if (item->getRating() == TakeRating::liked)
                ++liked;

        if (liked > 0)
            tooltip << " | " << liked << " Liked";
    }

    setTooltip (tooltip);
    repaint();
}

void TrackTakeLaneContainer::resized()
{
    const int w = getWidth(), h = getHeight();
    const int n = (int) items.size();

    // 158 pixels on the left and 6 on the right are reserved. In a row no wider than that the
    // items keep their previous bounds.
    if (n == 0 || w <= 164)
        return;

    // At width 400 with three takes, 236 pixels less two gaps of 6 leave 224. The widths become
    // 75, 75 and 74, and the last item ends at 394, 6 pixels before the edge.
    const int available = (w - 164) - juce::jmax (0, 6 * n - 6);
    // Items get at least 48 pixels each on average, so in a narrow row they run past the right
    // edge instead of shrinking further.
    const int total = juce::jmax (available, 48 * n);
    const int itemHeight = juce::jmin (28, juce::jmax (20, h - 4));
    const int top = (h - itemHeight) / 2;
    int x = 158;

    for (int i = 0; i < n; ++i)
    {
        // The pixels left over by the division go one each to the first items, so the widths add
        // up exactly to the total.
        const int itemWidth = total / n + (i < total % n ? 1 : 0);
        items[(size_t) i]->setBounds (x, top, itemWidth, itemHeight);
        x += itemWidth + 6;
    }
}

void TrackTakeLaneContainer::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.setColour (juce::Colour (colours::card));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    g.setColour (juce::Colour (colours::cardOutline));
    // The half-pixel inset centres the one-pixel stroke on whole pixels; the lower limits prevent
    // a negative size in a tiny row.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) w - 1.0f), juce::jmax (0.0f, (float) h - 1.0f), 4.0f, 1.0f);

    g.setColour (accentColour);
    g.fillRoundedRectangle (3.0f, 4.0f, 3.0f, (float) juce::jmax (4, h - 8), 1.5f);

    // The divider at 152 lies between the title column, which ends at 148, and the first item at
    // 158.
    g.setColour (colours::at (colours::cardOutline, 191));
    g.fillRect (152, 4, 1, juce::jmax (1, h - 8));

    const juce::Font titleFont (12.0f, juce::Font::bold);
    g.setFont (titleFont);
    g.setColour (juce::Colour (colours::primaryText));

    if (displaySubtitle.isEmpty())
    {
        UI::PaintedText::draw (g, displayTitle, 10, 0, 138, h, juce::Justification::centredLeft, true);
    }
    else
    {
        // Rounding up and adding 2 pixels gives the title slightly more than its measured width,
        // so that it is not cut short by a fraction.
        const int titleWidth = juce::jmin (138, (int) std::ceil (titleFont.getStringWidthFloat (displayTitle) + 2.0f));
        UI::PaintedText::draw (g, displayTitle, 10, 0, titleWidth, h, juce::Justification::centredLeft, true);

        // A title measuring 100.3 takes 103 pixels and leaves 35, enough for the subtitle. One
        // taking 120 leaves 18, and the subtitle is dropped.
        if (138 - titleWidth >= 24)
        {
            g.setFont (juce::Font (11.0f));
            g.setColour (juce::Colour (colours::secondaryText));
            UI::PaintedText::draw (g, " - " + displaySubtitle, 10 + titleWidth, 0, 138 - titleWidth, h, juce::Justification::centredLeft, true);
        }
    }

    if (items.empty())
    {
        g.setFont (juce::Font (11.5f));
        g.setColour (juce::Colour (colours::mutedText));
        UI::PaintedText::draw (g, "No takes available", 162, 0, juce::jmax (0, w - 170), h, juce::Justification::centredLeft, true);
    }
}
