/*
 * Shows one row of takes per track under a header with a status line and comp commands, and passes
 * user actions on to listeners. Loading a description rebuilds the rows and wires each row's
 * callbacks to the handlers here, which update the status and then notify listeners. Calls from
 * outside name tracks and takes loosely, so they go through a row lookup and then that row's own
 * take lookup. Whether rows exist decides between the hint and the scrolling list, so every change
 * to the rows must be followed by a new layout.
 */
#include "ui/arrangement/TakeLanePanel.h"

#include "util/ThreadChecks.h"

namespace
{
const juce::Identifier fontSizeProperty ("fontSize");

constexpr juce::uint32 neutralColour = 0xffa6a6b2;
constexpr juce::uint32 compColour = 0xff007acc;
constexpr juce::uint32 likeColour = 0xff1f9d6a;
constexpr juce::uint32 resetColour = 0xffffc107;
constexpr juce::uint32 dislikeColour = 0xffb33a46;
constexpr juce::uint32 confirmColour = 0xff4caf50;

constexpr int headerHeight = 32;
constexpr int laneHeight = 34;
// Lane height plus a 3-pixel gap; keep it larger than laneHeight or the rows overlap.
constexpr int laneStep = 37;

const juce::String clickHint ("Click any take to comp live.");

void styleHeaderButton (juce::TextButton& button,
                        const juce::String& text,
                        juce::uint32 buttonColour,
                        juce::uint32 textColour,
                        const juce::String& tooltip)
{
    button.setButtonText (text);
    button.getProperties().set (fontSizeProperty, 11.5);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    button.setTooltip (tooltip);
}

// Falls back to the raw id when no positive number can be read from it.
juce::String takeLabelForStatus (const juce::String& takeId)
{
    const auto number = parseTakeNumber (takeId);
    return number > 0 ? "Take " + juce::String (number) : takeId;
}
} // namespace

//==============================================================================
TakeLanePanel::StatusPill::StatusPill()
{
    line.setFont (juce::Font (11.5f));
    line.setColour (juce::Label::textColourId, juce::Colour (0xffe6e6ec).withAlpha ((juce::uint8) 224));
    line.setJustificationType (juce::Justification::centredLeft);
    line.setBorderSize ({});
    // Long messages are squeezed to 70% width before the label shortens them.
    line.setMinimumHorizontalScale (0.7f);
    // Lets the mouse reach the pill beneath, which holds the tooltip with the full text.
    line.setInterceptsMouseClicks (false, false);
    // Starts hidden; resized decides when the line is shown.
    addChildComponent (line);
}

void TakeLanePanel::StatusPill::setStatus (const juce::String& newText, juce::Colour newColour)
{
    text = newText;
    colour = newColour;
    setTooltip (text);
    line.setText (text, juce::dontSendNotification);
    // Called directly because the line's visibility depends on the text as well as the size, and a
    // new text alone triggers no layout.
    resized();
    repaint();
}

void TakeLanePanel::StatusPill::resized()
{
    const int w = getWidth();
    // Leaves 16 pixels on the left for the dot and 6 on the right. At width 44 that makes 22 for
    // the text.
    const int textWidth = juce::jmax (0, juce::jmax (0, w - 16) - 6);
    line.setBounds (16, 0, textWidth, getHeight());
    line.setVisible (text.isNotEmpty() && w >= 44 && textWidth > 8);
}

void TakeLanePanel::StatusPill::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // The same limit of 44 as in resized, so the box and its text disappear together.
    if (text.isEmpty() || w < 44)
        return;

    const juce::Rectangle<float> box (0.5f, 1.0f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 2));
    g.setColour (colour.withAlpha ((juce::uint8) 28));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 82));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
    g.setColour (colour);
    // The box starts at y = 1, hence the + 1; subtracting the radius of 2.5 centres the dot. At
    // height 24 it spans 9.5 to 14.5.
    g.fillEllipse (5.0f, box.getHeight() / 2.0f + 1.0f - 2.5f, 5.0f, 5.0f);
}

//==============================================================================
TakeLanePanel::TakeLanePanel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    titleLabel.setText ("Take Lanes", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (13.5f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe6e6ec));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    statusPill.setStatus (clickHint, juce::Colour (neutralColour));
    addAndMakeVisible (statusPill);

    styleHeaderButton (pickFavoritesButton, "Pick Favorites", 0xffd97724, 0xffffffff,
                       "Auto-select each track's Liked take (or first non-Disliked take) into the live comp.");
    styleHeaderButton (resetButton, "Reset", 0xff2d2d30, 0xffe6e6ec,
                       "Reset comp selections back to Take 1 / original state.");
    styleHeaderButton (saveCompButton, "Save Comp...", 0xff1f9d6a, 0xffffffff,
                       "Export Master WAV, Export Live Mix WAV, Export Comped MIDI, or Save Project.");
    styleHeaderButton (closeButton, "X", 0xff2d2d30, 0xffa6a6b2, "Hide Take Lanes");

    pickFavoritesButton.onClick = [this] { pickFavorites(); };
    resetButton.onClick = [this] { resetComp(); };
    saveCompButton.onClick = [this] { showSaveCompMenu(); };
    // The panel does not hide itself; that is left to the listener.
    closeButton.onClick = [this] { listeners.call ([] (Listener& l) { l.closeRequested(); }); };

    for (auto* button : { &pickFavoritesButton, &resetButton, &saveCompButton, &closeButton })
        addAndMakeVisible (*button);

    emptyHintLabel.setText ("Generate music with Takes > 1 to audition and comp takes here.", juce::dontSendNotification);
    emptyHintLabel.setFont (juce::Font (12.5f));
    emptyHintLabel.setColour (juce::Label::textColourId, juce::Colour (neutralColour));
    emptyHintLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (emptyHintLabel);

    // False keeps ownership here: the content is not heap-allocated for the viewport, which must
    // not delete it.
    lanesViewport.setViewedComponent (&lanesContent, false);
    lanesViewport.setScrollBarsShown (true, false, false, false);
    lanesViewport.setScrollBarThickness (8);
    // Hidden until there are rows; resized swaps it with the empty hint.
    addChildComponent (lanesViewport);
}

// Detaches the content and destroys the rows while the panel's other parts still exist, so
// teardown does not depend on member order.
TakeLanePanel::~TakeLanePanel()
{
    lanesViewport.setViewedComponent (nullptr, false);
    lanes.clear();
}

//==============================================================================
void TakeLanePanel::setTakes (const juce::var& description)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Comes before the check, so a description that is not an object leaves an empty panel instead
    // of the old rows.
    clearLanes();

    if (!description.isObject())
        return;

    const auto tracks = description.getProperty ("tracks", {});
    // Accepts both {"tracks": {"Bass": [...]}} and the flat {"Bass": [...]}. If "tracks" is absent
    // or not an object, the root's own properties are taken as tracks.
    auto* source = tracks.isObject() ? tracks.getDynamicObject() : description.getDynamicObject();

    if (source != nullptr)
    {
        for (const auto& property : source->getProperties())
        {
            const auto* array = property.value.getArray();

            // In the flat form other properties can sit beside the tracks; whatever is not an
            // array is skipped.
            if (array == nullptr)
                continue;

            std::vector<GenerationTake> takes;

            for (const auto& element : *array)
                takes.push_back (GenerationTake::fromVar (element));

            // A track without takes gets no row, so it does not count towards the panel's height
            // either.
            if (takes.empty())
                continue;

            auto lane = std::make_unique<TrackTakeLaneContainer> (property.name.toString());
            lane->setTakes (takes);
            // Capturing this is enough because the panel owns the rows and destroys them before it
            // goes away.
            lane->onTakeSelected = [this] (const juce::String& t, const juce::String& id, const juce::String& path)
            { handleTakeSelected (t, id, path); };
            lane->onAuditionRequested = [this] (const juce::String& t, const juce::String& id, const juce::String& path)
            { handleAuditionRequested (t, id, path); };
            lane->onAuditionStopped = [this] (const juce::String& t) { handleAuditionStopped (t); };
            lane->onTakeRated = [this] (const juce::String& t, const juce::String& id, TakeRating rating)
            { handleTakeRated (t, id, rating); };
            // Must precede the move below, which leaves the local pointer empty.
            lanesContent.addAndMakeVisible (*lane);
            lanes.push_back (std::move (lane));
        }
    }

    setStatus (lanes.empty() ? "No takes available yet. Generate with Takes > 1."
                             : "Click any take to comp live, Like favorites, then Save Comp.",
               juce::Colour (neutralColour));
    // The panel's bounds have not changed, so nothing else would place the new rows or swap the
    // hint for the list.
    resized();
}

void TakeLanePanel::clearLanes()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A destroyed component removes itself from its parent, so lanesContent needs no separate
    // clean-up. Pointers from findTrackLane are invalid after this.
    lanes.clear();
    setStatus (clickHint, juce::Colour (neutralColour));
    resized();
}

void TakeLanePanel::setStatus (const juce::String& text, juce::Colour colour) { statusPill.setStatus (text, colour); }

// Tries an exact name, then one ignoring case and outer blanks, then the normalised base name.
// Exact goes first so that with rows "Bass" and "bass" a request for "bass" gets the second one.
// Returns null for a blank name, no match or an ambiguous base name; the row stays owned by the
// panel.
TrackTakeLaneContainer* TakeLanePanel::findTrackLane (const juce::String& trackName) const
{
    const auto name = trackName.trim();

    if (name.isEmpty())
        return nullptr;

    for (const auto& lane : lanes)
        if (lane->getTrackName() == name)
            return lane.get();

    for (const auto& lane : lanes)
        if (lane->getTrackName().trim().equalsIgnoreCase (name))
            return lane.get();

    const auto key = normaliseTrackBaseName (name);

    if (key.isEmpty())
        return nullptr;

    TrackTakeLaneContainer* match = nullptr;

    for (const auto& lane : lanes)
    {
        if (normaliseTrackBaseName (lane->getTrackName()) != key)
            continue;

        // Two rows under one key: which one is meant cannot be told.
        if (match != nullptr)
            return nullptr;

        match = lane.get();
    }

    return match;
}

// An unknown track or a reference that resolves to no take is ignored, and the current choice
// stays.
void TakeLanePanel::setActiveTake (const juce::String& trackName, const juce::String& takeReference)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (auto* lane = findTrackLane (trackName))
        if (const auto takeId = lane->resolveTakeName (takeReference); takeId.isNotEmpty())
            lane->setActiveTake (takeId);
}

void TakeLanePanel::setTakeRating (const juce::String& trackName, const juce::String& takeReference, int rating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (auto* lane = findTrackLane (trackName))
        if (const auto takeId = lane->resolveTakeName (takeReference); takeId.isNotEmpty())
            lane->setTakeRating (takeId, rating);
}

void TakeLanePanel::confirmTakeSelection (const juce::String& trackName, const juce::String& takeReference)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Starts as the caller's text, so the confirmation still appears when the track or take is not
    // found; in that case no row changes.
    auto shown = takeReference;

    if (auto* lane = findTrackLane (trackName))
    {
        if (const auto takeId = lane->resolveTakeName (takeReference); takeId.isNotEmpty())
        {
            lane->setActiveTake (takeId);

            if (const auto number = parseTakeNumber (takeId); number > 0)
                shown = "Take " + juce::String (number);
        }
    }

    setStatus ("Confirmed " + makeTrackDisplayLabel (trackName) + ": " + shown, juce::Colour (confirmColour));
}

std::map<juce::String, juce::String> TakeLanePanel::getCompSelection() const
{
    std::map<juce::String, juce::String> selection;

    for (const auto& lane : lanes)
        if (lane->getActiveTakeName().isNotEmpty())
            selection[lane->getTrackName()] = lane->getActiveTakeName();

    return selection;
}

juce::String TakeLanePanel::getTakeMidiPath (const juce::String& trackName, const juce::String& takeReference) const
{
    if (const auto* lane = findTrackLane (trackName))
        return lane->getTakeMidiPath (takeReference);

    return {};
}

int TakeLanePanel::getPreferredHeight() const
{
    if (lanes.empty())
        return 100;

    // 41 is the header's 32 plus 12 of margins, less the gap that the last row does not need.
    // Three rows give 152, one row is raised from 78 to 84, and nine are cut from 374 to 340 and
    // scroll.
    return juce::jlimit (84, 340, laneStep * (int) lanes.size() + 41);
}

//==============================================================================
void TakeLanePanel::handleTakeSelected (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    // The status is set before listeners run, so a message set by a listener stays visible.
    setStatus ("Comp: " + makeTrackDisplayLabel (track) + " -> " + takeLabelForStatus (takeId), juce::Colour (compColour));
    listeners.call ([&] (Listener& l) { l.takeSelectedForComp (track, takeId, midiPath); });
}

void TakeLanePanel::handleAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    // Keeps one audition at a time: the other rows drop their playing mark, while the requesting
    // row is left alone.
    for (auto& lane : lanes)
        if (lane->getTrackName() != track)
            lane->clearAudition();

    listeners.call ([&] (Listener& l) { l.takeAuditionRequested (track, takeId, midiPath); });
}

void TakeLanePanel::handleAuditionStopped (const juce::String& track)
{
    listeners.call ([&] (Listener& l) { l.auditionStopRequested (track); });
}

void TakeLanePanel::handleTakeRated (const juce::String& track, const juce::String& takeId, TakeRating rating)
{
    const auto what = makeTrackDisplayLabel (track) + " " + takeLabelForStatus (takeId) + ".";

    if (rating == TakeRating::liked)
        setStatus ("Liked " + what, juce::Colour (likeColour));
    else if (rating == TakeRating::disliked)
        setStatus ("Disliked " + what, juce::Colour (dislikeColour));
    else
        setStatus ("Cleared rating for " + what, juce::Colour (neutralColour));

    listeners.call ([&] (Listener& l) { l.takeRated (track, takeId, rating); });
}

// Each row applies its own favourite rule. Rows that return no take are missing from the result,
// so its size is the number of tracks picked. Listeners are not called from here.
std::map<juce::String, juce::String> TakeLanePanel::selectFavoriteTakes()
{
    std::map<juce::String, juce::String> picked;

    for (auto& lane : lanes)
        if (!lane->getItems().empty())
            if (const auto takeId = lane->selectFavoriteTake(); takeId.isNotEmpty())
                picked[lane->getTrackName()] = takeId;

    return picked;
}

void TakeLanePanel::pickFavorites()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (lanes.empty())
    {
        setStatus ("No takes loaded to pick favorites from.", juce::Colour (neutralColour));
        return;
    }

    const auto picked = selectFavoriteTakes();
    setStatus ("Picked favorites across " + juce::String ((int) picked.size()) + " tracks.", juce::Colour (likeColour));
    // Sent once after all rows have been handled, and without the picks; a listener can read them
    // through getCompSelection.
    listeners.call ([] (Listener& l) { l.playFavoritesRequested(); });
}

void TakeLanePanel::resetComp()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto& lane : lanes)
        if (!lane->getItems().empty())
            lane->setActiveTake (lane->getItems().front()->getTakeId());

    setStatus ("Reset comp selections to Take 1.", juce::Colour (resetColour));
    // Sent even when there are no rows, unlike the request in pickFavorites.
    listeners.call ([] (Listener& l) { l.resetCompRequested(); });
}

void TakeLanePanel::showSaveCompMenu()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::PopupMenu menu;
    menu.addItem (1, "Export Master WAV (Backend Rendered)...");
    menu.addItem (2, "Export Live Mix WAV...");
    menu.addItem (3, "Export Comped MIDI (.mid)...");
    menu.addSeparator();
    menu.addItem (4, "Save Project (.hxv)...");

    // The menu returns at once and answers later, when the panel may be gone; the weak reference
    // then yields null and the choice is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&saveCompButton),
                        [weakThis = juce::WeakReference<TakeLanePanel> (this)] (int itemId)
                        {
                            if (auto* panel = weakThis.get())
                                panel->handleSaveCompMenuResult (itemId);
                        });
}

// The case numbers must match the item ids given in showSaveCompMenu. Each case only announces the
// work and asks the listeners to do it, so the status says it has started, not that it succeeded.
void TakeLanePanel::handleSaveCompMenuResult (int itemId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    switch (itemId)
    {
        case 1:
            setStatus ("Exporting Master WAV (backend render)...", juce::Colour (resetColour));
            listeners.call ([] (Listener& l) { l.exportCompMasterRequested(); });
            break;
        case 2:
            setStatus ("Exporting Live Mix WAV...", juce::Colour (compColour));
            listeners.call ([] (Listener& l) { l.exportCompLiveMixRequested(); });
            break;
        case 3:
            setStatus ("Exporting Comped MIDI (.mid)...", juce::Colour (compColour));
            listeners.call ([] (Listener& l) { l.exportCompMidiRequested(); });
            break;
        case 4:
            setStatus ("Saving Project (.hxv)...", juce::Colour (likeColour));
            listeners.call ([] (Listener& l) { l.saveCompProjectRequested(); });
            break;
        // Dismissing the menu gives 0, which leaves the status as it was.
        default:
            break;
    }
}

//==============================================================================
void TakeLanePanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xff252526));
    g.fillRect (0, 0, w, headerHeight);

    if (w > 0)
    {
        g.setColour (juce::Colour (0xff3f3f46));
        // The divider takes the header's last pixel row, y = 31, so the body's layout need not
        // allow for it.
        g.fillRect (0, headerHeight - 1, w, 1);
    }
}

// Cuts the header from the right, then the title from the left, and the status pill gets the rest.
// At width 600 the pill is 584 - 328 - 88 = 168 wide. Cuts never exceed what is left, so in a
// narrow panel the later parts shrink to nothing first.
void TakeLanePanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int header = juce::jmin (h, headerHeight);
    juce::Rectangle<int> row (8, 4, juce::jmax (0, w - 16), juce::jmax (0, header - 8));

    closeButton.setBounds (row.removeFromRight (28));
    row.removeFromRight (6);
    saveCompButton.setBounds (row.removeFromRight (104));
    row.removeFromRight (6);
    resetButton.setBounds (row.removeFromRight (62));
    row.removeFromRight (6);
    pickFavoritesButton.setBounds (row.removeFromRight (108));
    row.removeFromRight (8);

    titleLabel.setBounds (row.removeFromLeft (82));
    row.removeFromLeft (6);

    // Empty bounds hide the pill once the panel is narrower than 480.
    if (row.getWidth() < 48)
        statusPill.setBounds ({});
    else
        statusPill.setBounds (row);

    const juce::Rectangle<int> body (8, header + 6, juce::jmax (0, w - 16), juce::jmax (0, h - header - 12));
    emptyHintLabel.setVisible (lanes.empty());
    lanesViewport.setVisible (!lanes.empty());

    if (lanes.empty())
    {
        emptyHintLabel.setBounds (body);
        return;
    }

    // Must be set before layoutLanes, which reads the viewport's size.
    lanesViewport.setBounds (body);
    layoutLanes();
}

void TakeLanePanel::layoutLanes()
{
    const int n = (int) lanes.size();
    // The last row has no gap below it: three rows need 108.
    const int total = laneStep * n - 3;
    // Space for the 8-pixel scroll bar plus 2 is kept only when the rows overflow. At height 340
    // the viewport is 296 high, so eight rows (293) fit and nine (330) do not.
    const int scrollBarRoom = total > lanesViewport.getHeight() ? 8 + 2 : 0;
    const int contentWidth = juce::jmax (0, lanesViewport.getWidth() - scrollBarRoom);

    lanesContent.setBounds (0, 0, contentWidth, total);

    for (int i = 0; i < n; ++i)
        lanes[(size_t) i]->setBounds (0, laneStep * i, contentWidth, laneHeight);
}
