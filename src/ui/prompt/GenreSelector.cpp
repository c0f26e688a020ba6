// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/prompt/GenreSelector.h"

#include "ui/Palette.h"

namespace
{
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
} // namespace

GenreSelector::GenreSelector()
{
    genreCombo.setTextWhenNothingSelected ("Select Genre...");
    genreCombo.setColour (juce::ComboBox::backgroundColourId, Palette::colour (Palette::fieldBackground));
    genreCombo.setColour (juce::ComboBox::outlineColourId, Palette::colour (Palette::fieldOutline));
    genreCombo.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff4fc3f7));
    genreCombo.setColour (juce::ComboBox::textColourId, Palette::colour (Palette::primaryText));
    genreCombo.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff1e90ff));
    genreCombo.addListener (this);

    genreLabel.setText ("Genre:", juce::dontSendNotification);
    genreLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    genreLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::primaryText));
    mixButton.setTooltip ("Open Role-Slot Genre Mix composer");

    for (auto* l : { &bpmLabel, &swingLabel, &rhythmLabel })
    {
        l->setFont (juce::Font (11.0f));
        l->setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    }

    for (juce::Component* c : std::initializer_list<juce::Component*>{ &genreCombo,
                                                                       &genreLabel,
                                                                       &mixButton,
                                                                       &bpmLabel,
                                                                       &swingLabel,
                                                                       &rhythmLabel })
        addAndMakeVisible (c);

    loadBuiltInCatalogue();
}

GenreSelector::~GenreSelector() { genreCombo.removeListener (this); }

void GenreSelector::loadBuiltInCatalogue()
{
    catalogue.clear();
    genreIds.clear();

    for (const auto& row : builtInPacks)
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
        catalogue[pack.id] = pack;
        genreIds.add (pack.id);
    }

    rebuildCombo();
}

void GenreSelector::rebuildCombo()
{
    genreCombo.clear (juce::dontSendNotification);

    for (int i = 0; i < genreIds.size(); ++i)
        genreCombo.addItem (getDisplayNameFor (genreIds[i]), i + 1);

    if (const auto index = genreIds.indexOf (currentGenreId); index >= 0)
        genreCombo.setSelectedId (index + 1, juce::dontSendNotification);

    refreshInfoLabels();
}

bool GenreSelector::selectGenre (const juce::String& genreId)
{
    if (catalogue.find (genreId) == catalogue.end())
        return false;

    currentGenreId = genreId;

    if (const auto index = genreIds.indexOf (genreId); index >= 0)
        genreCombo.setSelectedId (index + 1, juce::dontSendNotification);

    refreshInfoLabels();
    resized();
    repaint();
    return true;
}

juce::String GenreSelector::getCurrentGenreDisplayName() const { return getDisplayNameFor (currentGenreId); }

juce::String GenreSelector::getDisplayNameFor (const juce::String& genreId) const
{
    const auto it = catalogue.find (genreId);
    return it != catalogue.end() && it->second.displayName.isNotEmpty() ? it->second.displayName : genreId;
}

const GenrePackInfo* GenreSelector::getCurrentGenrePack() const
{
    const auto it = catalogue.find (currentGenreId);
    return it != catalogue.end() ? &it->second : nullptr;
}

juce::String GenreSelector::getGenreMixJson() const
{
    return mixActive ? juce::JSON::toString (writeGenreMix (activeMix), true) : juce::String();
}

void GenreSelector::notifyGenreChanged()
{
    if (const auto* pack = getCurrentGenrePack())
    {
        const auto id = currentGenreId;
        const auto copy = *pack;
        listeners.call ([&] (Listener& l) { l.genreChanged (id, copy); });
    }
}

void GenreSelector::comboBoxChanged (juce::ComboBox*)
{
    const auto index = genreCombo.getSelectedId() - 1;

    if (index < 0 || index >= genreIds.size())
        return;

    currentGenreId = genreIds[index];
    refreshInfoLabels();
    repaint();
    notifyGenreChanged();
}

void GenreSelector::refreshInfoLabels()
{
    const auto* pack = getCurrentGenrePack();

    if (pack == nullptr)
        return;

    bpmLabel.setText ("BPM: " + juce::String (pack->bpmMin) + "-" + juce::String (pack->bpmMax),
                      juce::dontSendNotification);
    swingLabel.setText (pack->swing > 0.0f
                            ? "Swing: " + juce::String (juce::roundToInt (pack->swing * 100.0f)) + "%"
                            : juce::String ("No swing"),
                        juce::dontSendNotification);
    rhythmLabel.setText (pack->hihatRolls ? juce::String ("16th HH rolls") : "HH: " + pack->hihatDensity,
                         juce::dontSendNotification);
}

void GenreSelector::resized()
{
    auto area = getLocalBounds().reduced (6, 4);
    auto top = area.removeFromTop (juce::jmin (area.getHeight(), 26));
    genreLabel.setBounds (top.removeFromLeft (52));
    top.removeFromLeft (14); // the colour dot
    mixButton.setBounds (top.removeFromRight (juce::jmin (top.getWidth(), 44)));
    top.removeFromRight (4);
    genreCombo.setBounds (top);

    area.removeFromTop (2);
    const int third = area.getWidth() / 3;
    bpmLabel.setBounds (area.removeFromLeft (third));
    swingLabel.setBounds (area.removeFromLeft (third));
    rhythmLabel.setBounds (area);
}

void GenreSelector::paint (juce::Graphics& g)
{
    g.setColour (Palette::colour (Palette::panelBackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 8.0f, 1.0f);

    const auto* pack = getCurrentGenrePack();
    g.setColour (pack != nullptr ? pack->colour : juce::Colour (0xff808080));
    const auto dot = genreLabel.getBounds().getRight() + 2;
    g.fillEllipse ((float) dot, (float) genreLabel.getBounds().getCentreY() - 4.0f, 8.0f, 8.0f);
}
