/*
 * Lets the user pick a genre from a combo box and optionally layer a role-slot mix on top of it.
 * The catalogue maps ids to packs, while genreIds holds the display order; a combo item's id is
 * its index there plus one, and both must be rebuilt together. The built-in table fills them first
 * and a backend reply may replace them. A pick in the combo notifies the listeners, whereas
 * selectGenre changes the selection silently. Mix changes go out through onGenreMixChanged. State
 * changes end by refreshing the labels, layout and painting, because the widths depend on the text
 * and on whether a mix is active.
 */
#include "ui/prompt/GenreSelector.h"

#include "ui/Palette.h"
#include "ui/prompt/GenreMixPopover.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
// One row of the built-in table. Plain pointers and numbers let the whole table be constexpr;
// packFromRow turns a row into the record the rest of the code uses.
struct BuiltInPack
{
    const char* id;
    const char* name;
    const char* family;
    juce::uint32 colour;
    int bpmMin, bpmMax, defaultBpm;
    float swing;
    bool rolls;
    const char* density;
};

// The packs a fresh start offers before the backend's own list arrives, in display order.
// clang-format off
constexpr BuiltInPack builtInPacks[] = {
    { "auto", "Auto", "auto", 0xff607d8b, 60, 180, 100, 0.0f, false, "8th" },
    { "amapiano", "Amapiano", "afro_electronic", 0xffff6d00, 110, 117, 114, 0.20f, false, "16th_shaker" },
    { "tezeta_6_8", "Tezeta 6/8", "ethiopian", 0xff2e7d32, 92, 116, 104, 0.16f, false, "ride_brushed" },
    { "dark_trap", "Dark Trap", "hiphop", 0xffb71c1c, 132, 152, 140, 0.0f, true, "16th" },
    { "classic_rock", "Classic Rock", "rock", 0xffffa726, 88, 128, 108, 0.04f, false, "8th" },
    { "grunge", "Grunge", "rock", 0xff6d4c41, 84, 126, 104, 0.02f, false, "8th" },
    { "punk_rock", "Punk Rock", "rock", 0xffffca28, 140, 192, 168, 0.0f, false, "8th" },
    { "indie_rock", "Indie Rock", "rock", 0xff26a69a, 96, 138, 118, 0.02f, false, "8th" },
    { "alternative_rock", "Alternative Rock", "rock", 0xffef5350, 92, 136, 116, 0.02f, false, "8th" },
    { "ethio_jazz", "Ethio-Jazz", "ethiopian", 0xff43a047, 88, 122, 105, 0.18f, false, "ride_brushed" },
    { "eskista", "Eskista", "ethiopian", 0xff8bc34a, 110, 155, 132, 0.14f, false, "none" },
    { "funk", "Funk", "funk", 0xffffb300, 104, 120, 112, 0.12f, false, "16th" },
    { "g_funk", "G-Funk", "hiphop", 0xff9c27b0, 86, 98, 92, 0.17f, false, "8th" },
    { "trap", "Trap", "hiphop", 0xffff1744, 130, 165, 142, 0.0f, true, "16th" },
    { "trap_soul", "Trap Soul", "hiphop", 0xffe91e63, 74, 100, 84, 0.08f, false, "8th" },
    { "boom_bap", "Boom Bap", "hiphop", 0xff795548, 84, 100, 92, 0.14f, false, "8th" },
    { "drill", "Drill", "hiphop", 0xff37474f, 138, 150, 144, 0.0f, true, "16th" },
    { "lofi", "Lo-Fi", "hiphop", 0xffff9800, 68, 94, 82, 0.16f, false, "8th" },
    { "rnb", "R&B", "rnb_soul", 0xff673ab7, 65, 104, 84, 0.10f, false, "8th" },
    { "neo_soul", "Neo-Soul", "rnb_soul", 0xff7e57c2, 68, 98, 88, 0.18f, false, "8th" },
    { "jazz", "Jazz", "jazz", 0xff1e88e5, 90, 172, 124, 0.24f, false, "ride_swing" },
    { "house", "House", "electronic", 0xff00bcd4, 118, 132, 124, 0.05f, false, "8th_offbeat" },
    { "afrobeats", "Afrobeats", "afro_electronic", 0xfffb8c00, 98, 118, 106, 0.14f, false, "16th_shaker" },
    { "pop", "Pop", "pop", 0xffec407a, 98, 130, 116, 0.02f, false, "8th" },
    { "rock", "Rock", "rock", 0xffff7043, 92, 142, 112, 0.02f, false, "8th" },
    { "ethiopian", "Ethiopian", "ethiopian", 0xff388e3c, 88, 136, 112, 0.14f, false, "none" },
    { "ethiopian_traditional", "Ethiopian Traditional", "ethiopian", 0xff4caf50, 80, 130, 108, 0.12f, false, "none" },
    { "cinematic", "Cinematic", "orchestral", 0xff5c6bc0, 60, 128, 84, 0.0f, false, "none" },
    { "classical", "Classical", "orchestral", 0xff8d6e63, 56, 152, 96, 0.0f, false, "none" },
    { "ambient", "Ambient", "orchestral", 0xff26c6da, 52, 86, 68, 0.0f, false, "none" },
};
// clang-format on

constexpr juce::uint32 mixOrange = 0xffe67e22;
constexpr juce::uint32 unknownGenreGrey = 0xff808080;

// Fields the table has no column for, such as the source, half-time snare and instruments, keep
// the defaults of GenrePackInfo.
GenrePackInfo packFromRow (const BuiltInPack& row)
{
    GenrePackInfo pack;
    pack.id = row.id;
    pack.displayName = row.name;
    pack.family = row.family;
    pack.colour = juce::Colour (row.colour);
    pack.bpmMin = row.bpmMin;
    pack.bpmMax = row.bpmMax;
    pack.defaultBpm = row.defaultBpm;
    pack.swing = row.swing;
    pack.hihatRolls = row.rolls;
    pack.hihatDensity = row.density;
    return pack;
}
} // namespace

GenreSelector::GenreSelector()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    genreCombo.setTextWhenNothingSelected ("Select Genre...");
    genreCombo.setColour (juce::ComboBox::backgroundColourId, Palette::colour (Palette::fieldBackground));
    genreCombo.setColour (juce::ComboBox::outlineColourId, Palette::colour (Palette::fieldOutline));
    genreCombo.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff4fc3f7));
    genreCombo.setColour (juce::ComboBox::textColourId, Palette::colour (Palette::primaryText));
    genreCombo.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff1e90ff));
    genreCombo.addListener (this);
    addAndMakeVisible (genreCombo);

    genreLabel.setText ("Genre:", juce::dontSendNotification);
    genreLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    genreLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::primaryText));
    genreLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (genreLabel);

    mixButton.setTooltip ("Open Role-Slot Genre Mix composer");
    mixButton.onClick = [this] { openGenreMixPopover(); };
    addAndMakeVisible (mixButton);

    for (auto* l : { &bpmLabel, &swingLabel, &rhythmLabel })
    {
        l->setFont (juce::Font (11.0f));
        l->setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
        addAndMakeVisible (*l);
    }

    // Only a place holder: the selector paints the dot itself, so it takes no clicks.
    colourDot.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (colourDot);

    // Comes after the widgets are set up, because it fills the combo and selects "auto", which in
    // turn writes the info labels and lays everything out.
    loadBuiltInCatalogue();
    refreshMixButton();
}

GenreSelector::~GenreSelector() { genreCombo.removeListener (this); }

void GenreSelector::loadBuiltInCatalogue()
{
    catalogue.clear();
    genreIds.clear();
    genreCombo.clear (juce::dontSendNotification);
    // Starts at 1 because a JUCE combo box reserves id 0 for "nothing selected".
    int itemId = 1;

    for (const auto& row : builtInPacks)
    {
        const auto pack = packFromRow (row);
        catalogue[pack.id] = pack;
        genreIds.add (pack.id);

        if (pack.displayName.isNotEmpty())
            genreCombo.addItem (pack.displayName, itemId);

        // Advances even for a row without a name, so an id stays equal to the index in genreIds
        // plus one.
        ++itemId;
    }

    selectGenre ("auto");
}

void GenreSelector::loadCatalogueFromResponse (const juce::String& jsonText)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto parsed = util::parseJson (jsonText);

    // Unreadable text leaves the present catalogue in place.
    if (parsed.isVoid())
        return;

    const auto result = parsed.getProperty ("result", {});
    // Accepts a full JSON-RPC reply, whose payload sits under "result", as well as the bare
    // payload.
    const auto& root = result.isObject() ? result : parsed;

    // The new catalogue is gathered in locals and swapped in only once it has a pack, so a reply
    // with no usable pack changes nothing.
    std::map<juce::String, GenrePackInfo> packs;
    juce::StringArray ids;

    const auto addGenrePack = [&] (const GenrePackInfo& pack)
    {
        if (pack.id.isEmpty())
            return;

        // For a repeated id the first occurrence fixes the position in the list and the last one
        // supplies the data.
        if (packs.find (pack.id) == packs.end())
            ids.add (pack.id);

        packs[pack.id] = pack;
    };

    // Callers must have checked that `list` is an array, since the pointer is dereferenced without
    // a test. Elements that are not objects are skipped.
    const auto addFromArray = [&] (const juce::var& list)
    {
        for (const auto& element : *list.getArray())
            if (element.isObject())
                addGenrePack (parseGenrePack (element.getProperty ("id", {}).toString(), element));
    };

    // Three shapes are accepted: "genres" as an object keyed by id, "genres" as an array, and,
    // when "genres" is neither, a "packs" array.
    const auto genres = root.getProperty ("genres", {});

    if (auto* object = genres.getDynamicObject())
    {
        // The property name is passed as the default id, so it wins over an "id" inside the value.
        for (const auto& property : object->getProperties())
            addGenrePack (parseGenrePack (property.name.toString(), property.value));
    }
    else if (genres.isArray())
    {
        addFromArray (genres);
    }
    else if (const auto list = root.getProperty ("packs", {}); list.isArray())
    {
        addFromArray (list);
    }

    if (packs.empty())
        return;

    // "auto" is the selection to fall back on, so it is put in front from the first built-in row
    // when the reply leaves it out. That row must therefore stay first in the table.
    if (packs.find ("auto") == packs.end())
    {
        packs["auto"] = packFromRow (builtInPacks[0]);
        ids.insert (0, "auto");
    }

    catalogue = std::move (packs);
    genreIds = ids;
    genreCombo.clear (juce::dontSendNotification);

    // Skipping a nameless pack leaves a gap in the item ids rather than shifting them, which keeps
    // index plus one true for the others.
    for (int i = 0; i < genreIds.size(); ++i)
        if (const auto& name = catalogue[genreIds[i]].displayName; name.isNotEmpty())
            genreCombo.addItem (name, i + 1);

    // Clearing the combo dropped its selection, so the genre in use is selected again if it
    // survived the reload, otherwise "auto".
    if (catalogue.count (currentGenreId) > 0)
        selectGenre (currentGenreId);
    else if (catalogue.count ("auto") > 0)
        selectGenre ("auto");
    else if (! genreIds.isEmpty())
        selectGenre (genreIds[0]);

    refreshInfoLabels();
    resized();
    repaint();
}

// Selects by id without telling the listeners. An unknown id returns false and changes nothing.
bool GenreSelector::selectGenre (const juce::String& genreId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalogue.find (genreId) == catalogue.end())
        return false;

    currentGenreId = genreId;

    // Without dontSendNotification this would call comboBoxChanged and announce a selection made
    // by code as if the user had made it.
    if (const auto index = genreIds.indexOf (genreId); index >= 0)
        genreCombo.setSelectedId (index + 1, juce::dontSendNotification);

    refreshInfoLabels();
    // The combo is as wide as its text, so a new selection needs a new layout.
    resized();
    repaint();
    return true;
}

juce::String GenreSelector::getCurrentGenreDisplayName() const
{
    const auto it = catalogue.find (currentGenreId);
    return it != catalogue.end() ? it->second.displayName : currentGenreId;
}

// Falls back to the id for an unknown genre or a blank name, so the text can be empty only when
// the id is.
juce::String GenreSelector::getDisplayNameFor (const juce::String& genreId) const
{
    const auto it = catalogue.find (genreId);
    return it != catalogue.end() && it->second.displayName.isNotEmpty() ? it->second.displayName : genreId;
}

// The pointer goes into the catalogue map and dies when the catalogue is replaced; copy the pack
// to keep it longer. Null when the current id is not in the catalogue.
const GenrePackInfo* GenreSelector::getCurrentGenrePack() const
{
    const auto it = catalogue.find (currentGenreId);
    return it != catalogue.end() ? &it->second : nullptr;
}

juce::Colour GenreSelector::getCurrentGenreColour() const
{
    const auto* pack = getCurrentGenrePack();
    return pack != nullptr ? pack->colour : juce::Colour (unknownGenreGrey);
}

// An empty string, not an empty JSON object, stands for "no mix".
juce::String GenreSelector::getGenreMixJson() const
{
    return mixActive ? util::toJson (writeGenreMix (activeMix), true) : juce::String();
}

void GenreSelector::notifyGenreChanged()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (const auto* pack = getCurrentGenrePack())
    {
        // Copies: a listener may replace the catalogue while the call runs.
        const auto id = currentGenreId;
        const auto copy = *pack;
        listeners.call ([&] (Listener& l) { l.genreChanged (id, copy); });
    }
}

void GenreSelector::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &genreCombo)
        return;

    // With nothing selected the id is 0 and the index -1, so the range check keeps the previous
    // genre.
    const auto index = genreCombo.getSelectedId() - 1;

    if (index >= 0 && index < genreIds.size())
        currentGenreId = genreIds[index];

    refreshInfoLabels();
    resized();
    // Called after the selector's own labels and layout are up to date, so a listener that queries
    // it sees the new genre.
    notifyGenreChanged();
    repaint();
}

//==============================================================================
void GenreSelector::applyGenreMix (const GenreMix& mix)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto copy = mix;

    // A mix needs a concrete base. An empty or "auto" base takes the current genre, so with "jazz"
    // selected it becomes "jazz"; if the current genre is itself empty or "auto", it becomes
    // "trap".
    if (copy.baseGenre.isEmpty() || copy.baseGenre == "auto")
        copy.baseGenre = currentGenreId.isNotEmpty() && currentGenreId != "auto" ? currentGenreId : juce::String ("trap");

    // Set before selectGenre, whose label refresh already reads the mix.
    activeMix = copy;
    mixActive = true;

    // Makes the base the selected genre too. A base outside the catalogue stays in the mix but
    // leaves the selection alone.
    if (catalogue.count (activeMix.baseGenre) > 0 && activeMix.baseGenre != currentGenreId)
        selectGenre (activeMix.baseGenre);

    refreshMixButton();
    refreshInfoLabels();
    resized();
    repaint();

    if (onGenreMixChanged)
        onGenreMixChanged (activeMix, true);
}

void GenreSelector::clearGenreMix()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Remembered before the reset so that clearing when no mix is active does not fire the
    // callback. The selected genre is not changed back.
    const bool wasActive = mixActive;
    activeMix = {};
    mixActive = false;

    refreshMixButton();
    refreshInfoLabels();
    resized();
    repaint();

    if (wasActive && onGenreMixChanged)
        onGenreMixChanged (activeMix, false);
}

// Joins the base and the filled slots by display name: base "trap", rhythm "amapiano" and bass
// "jazz" give "Trap + Amapiano rhythm + Jazz bass mix". The mix-targets slot appears only in the
// button's tooltip.
juce::String GenreSelector::getRoleSlotMixSummary() const
{
    if (! mixActive)
        return {};

    juce::StringArray parts;

    if (activeMix.baseGenre.isNotEmpty())
        parts.add (getDisplayNameFor (activeMix.baseGenre));

    const std::pair<const juce::String*, const char*> slots[] = { { &activeMix.slots.rhythm, " rhythm" },
                                                                  { &activeMix.slots.harmony, " harmony" },
                                                                  { &activeMix.slots.bass, " bass" },
                                                                  { &activeMix.slots.lead, " lead" } };

    for (const auto& [genre, role] : slots)
        if (genre->isNotEmpty())
            parts.add (getDisplayNameFor (*genre) + role);

    return parts.isEmpty() ? juce::String() : parts.joinIntoString (" + ") + " mix";
}

void GenreSelector::openGenreMixPopover()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* top = getTopLevelComponent();
    auto popover = std::make_unique<GenreMixPopover> (*this, genreIds, catalogue, activeMix, mixActive, currentGenreId);
    // The call-out box takes ownership of the popover and this returns at once. The button's
    // bounds are converted to the top-level component's coordinates because that component is the
    // box's parent.
    juce::CallOutBox::launchAsynchronously (std::move (popover), top->getLocalArea (this, mixButton.getBounds()), top);
}

//==============================================================================
void GenreSelector::refreshInfoLabels()
{
    const auto* pack = getCurrentGenrePack();

    if (pack == nullptr)
    {
        for (auto* l : { &bpmLabel, &swingLabel, &rhythmLabel })
            l->setText ({}, juce::dontSendNotification);

        return;
    }

    bpmLabel.setText (juce::String::formatted ("BPM: %d-%d", pack->bpmMin, pack->bpmMax), juce::dontSendNotification);
    // Swing is stored as a fraction, so 0.16 shows as "Swing: 16%".
    swingLabel.setText (pack->swing > 0.0f ? juce::String::formatted ("Swing: %.0f%%", (double) pack->swing * 100.0)
                                           : juce::String ("No swing"),
                        juce::dontSendNotification);

    if (mixActive)
    {
        // The mix takes the place of the hi-hat text in this label; base "trap" with two filled
        // slots reads "Mix: trap (+2)".
        rhythmLabel.setText ("Mix: " + activeMix.baseGenre + " (+" + juce::String (activeMix.countActiveSlots()) + ")",
                             juce::dontSendNotification);
        rhythmLabel.setColour (juce::Label::textColourId, juce::Colour (mixOrange));
    }
    else
    {
        rhythmLabel.setText (pack->hihatRolls ? juce::String ("16th HH rolls") : "HH: " + pack->hihatDensity,
                             juce::dontSendNotification);
        // The label is shared with the mix text, so its normal colour has to be restored here
        // after a mix is cleared.
        rhythmLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    }
}

void GenreSelector::refreshMixButton()
{
    const auto text = Palette::colour (Palette::primaryText);
    mixButton.setColour (juce::TextButton::textColourOffId, text);
    mixButton.setColour (juce::TextButton::textColourOnId, text);

    if (! mixActive)
    {
        mixButton.setButtonText ("Mix");
        mixButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
        mixButton.setTooltip ("Open Role-Slot Genre Mix composer");
        return;
    }

    const int count = activeMix.countActiveSlots();
    // "Mix*" marks an active mix that has a base but no filled slot; two filled slots read "Mix
    // (2)".
    mixButton.setButtonText (count > 0 ? "Mix (" + juce::String (count) + ")" : juce::String ("Mix*"));
    mixButton.setColour (juce::TextButton::buttonColourId, juce::Colour (mixOrange));

    // The tooltip lists raw genre ids, unlike the summary, which uses display names.
    juce::StringArray parts { "Base: " + activeMix.baseGenre };
    const std::pair<const char*, const juce::String*> slots[] = { { "Rhythm: ", &activeMix.slots.rhythm },
                                                                  { "Harmony: ", &activeMix.slots.harmony },
                                                                  { "Bass: ", &activeMix.slots.bass },
                                                                  { "Lead: ", &activeMix.slots.lead },
                                                                  { "Mix: ", &activeMix.slots.mixTargets } };

    for (const auto& [name, genre] : slots)
        if (genre->isNotEmpty())
            parts.add (name + *genre);

    mixButton.setTooltip ("Active Role-Slot Mix | " + parts.joinIntoString (" | "));
}

// Lays the top row out from left to right, each part taking what it needs from the remaining
// width, then puts the three info labels in the space below. Widths are clamped so that a small
// component yields zero sizes, never negative ones.
void GenreSelector::resized()
{
    const int width = juce::jmax (0, getWidth() - 16);
    const int height = juce::jmax (0, getHeight() - 10);
    const int row = juce::jmin (26, height);
    int x = 8;
    int rest = width;

    // Takes up to `wanted` pixels of what is left of the top row.
    const auto take = [&rest] (int wanted)
    {
        const int taken = juce::jlimit (0, rest, wanted);
        rest -= taken;
        return taken;
    };

    genreLabel.setJustificationType (juce::Justification::centredLeft);
    const int labelWidth = take (48);
    genreLabel.setBounds (x, 5, labelWidth, row);
    x += labelWidth + take (4);

    // The dot is centred in a 12-pixel slot and shrinks with it: a 10-pixel dot sits 1 pixel in.
    const int slot = take (12);
    const int dot = juce::jmin (10, slot, row);
    colourDot.setBounds (x + (slot - dot) / 2, 5 + (row - dot) / 2, dot, dot);
    x += slot + take (6);

    const int mixWidth = mixActive ? 62 : 44;
    // Reserves room for the Mix button and its gap. At 300 pixels wide with no mix, 214 remain
    // here and the limit is 164, so even a long name leaves 6 + 44 for the button. The floor of 76
    // favours the combo when space is short, and the button shrinks instead.
    const int comboLimit = juce::jmax (76, rest - mixWidth - 6);
    const auto comboText = genreCombo.getText().isNotEmpty() ? genreCombo.getText() : juce::String ("Auto");
    const int textWidth = (int) std::ceil (juce::Font (13.5f).getStringWidthFloat (comboText));
    // The 34 pixels are added around the measured text; a 100-pixel name asks for 134, a very
    // short one still gets 76.
    const int comboWidth = take (textWidth + 34 < 76 ? 76 : juce::jmin (textWidth + 34, comboLimit));
    genreCombo.setBounds (x, 5, comboWidth, row);
    x += comboWidth + take (6);
    mixButton.setBounds (x, 6, take (mixWidth), juce::jmax (0, row - 2));

    int below = height - row;

    if (below <= 0)
        return;

    // The gap is taken first and the labels get what is left: a height of 56 leaves 20 below the
    // row, 4 for the gap and 16 for the labels.
    const int gap = juce::jmin (4, below);
    below -= gap;
    const int infoY = 5 + row + gap;
    const int infoHeight = juce::jmin (16, below);
    const int third = width / 3;
    const int bpmWidth = juce::jmin (third, width);
    const int swingWidth = juce::jmin (third, width - bpmWidth);
    bpmLabel.setBounds (8, infoY, bpmWidth, infoHeight);
    swingLabel.setBounds (8 + bpmWidth, infoY, swingWidth, infoHeight);
    // The last label absorbs the rounding of the division: 284 splits into 94, 94 and 96.
    rhythmLabel.setBounds (8 + bpmWidth + swingWidth, infoY, width - bpmWidth - swingWidth, infoHeight);
}

void GenreSelector::paint (juce::Graphics& g)
{
    // Inset by one pixel so the outline is not cut off at the component's edge.
    const auto frame = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                               (float) juce::jmax (0, getHeight() - 2));
    g.setColour (juce::Colour (0xc7252526));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (juce::Colour (mixActive ? 0xbfe67e22 : 0xff34343a));
    g.drawRoundedRectangle (frame, 6.0f, 1.0f);

    // The layout can shrink the dot to nothing, in which case there is nothing to draw.
    if (colourDot.getWidth() > 0 && colourDot.getHeight() > 0)
    {
        const auto c = getCurrentGenreColour();
        const auto dot = colourDot.getBounds().toFloat();
        g.setColour (c);
        g.fillRoundedRectangle (dot, 4.0f);
        // The cast picks the overload that takes alpha from 0 to 255 instead of the one that takes
        // a fraction; 0xd9 is 217, about 85 percent.
        g.setColour (c.brighter (0.3f).withAlpha ((juce::uint8) 0xd9));
        g.drawRoundedRectangle (dot, 4.0f, 1.0f);
    }
}
