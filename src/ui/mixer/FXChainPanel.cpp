/*
 * Keeps one list of FX units per mixer target, buses and tracks alike, in the chains map, and
 * shows the selected one as a unit strip above a parameter panel. The strip holds the selected
 * chain during editing; chainEdited and the parameter callbacks copy it back into chains, write it
 * to the project and, once an edit is complete, tell listeners. Project changes made elsewhere
 * arrive through the value tree callbacks, which queue a reload or target refresh.
 * writingToProject hides the panel's own writes from that path, and suppressNotifications keeps a
 * reload from being reported as an edit. Code that replaces chains[selectedKey] must also refill
 * the strip, or the next sync restores the old units.
 */
#include "ui/mixer/FXChainPanel.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/window/PaintedText.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

namespace
{
// Drives chain creation, reload, export and paste for the buses. The same keys are spelled out
// again in isBusKey, targetTitle, selectTarget, rebuildTargetRows and applyGenreChains, so a new
// bus has to be added there too.
const char* const busKeys[] = { "master", "drums", "bass", "melodic" };
const juce::String activeTip{ "Active in Real-Time Live Mix & Offline Export" };
constexpr juce::uint32 accent = 0xff007acc, live = 0xff00d4aa;

// Both prefixes are tested because "audio_track_7" does not start with "track_". A reload drops
// the keys matched here and reads them again, so a bus key must not begin with either prefix.
bool isTrackKey (const juce::String& key) { return key.startsWith ("track_") || key.startsWith ("audio_track_"); }

bool isBusKey (const juce::String& key)
{
    return key == "master" || key == "drums" || key == "bass" || key == "melodic";
}

// Decides what counts as live for the row pills, the LIVE badge and countActiveUnits. An enabled
// unit whose type is empty or only spaces does not count.
bool unitActive (const FXUnit& unit) { return unit.enabled && unit.type.trim().isNotEmpty(); }

// False for an empty chain; a single active unit among disabled ones is enough to make it true.
bool chainActive (const juce::Array<FXUnit>& chain)
{
    return std::any_of (chain.begin(), chain.end(), unitActive);
}

// Shared by clipboard export and project writes. The false spreads the text over several lines,
// and 15 decimal places keep float parameter values precise on their way through text.
juce::String writeJson (const juce::var& value) { return juce::JSON::toString (value, false, 15); }

// Scales each channel by 1 / (1 + amount) and leaves alpha alone. The cast truncates: 0x252526
// with 0.12 gives f = 0.893, so 37, 37, 38 become 33, 33, 33.
juce::Colour darker (juce::Colour c, float amount)
{
    const auto f = 1.0f / (1.0f + amount);
    return juce::Colour::fromRGBA ((juce::uint8) (c.getRed() * f), (juce::uint8) (c.getGreen() * f),
                                   (juce::uint8) (c.getBlue() * f), c.getAlpha());
}

// Shrinks each channel's distance to 255 instead of scaling the channel, so a zero channel
// brightens too. The live colour (0, 212, 170) with 0.25 becomes (51, 220, 187).
juce::Colour brighter (juce::Colour c, float amount)
{
    const auto map = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) / (1.0f + amount)); };
    return juce::Colour::fromRGBA (map (c.getRed()), map (c.getGreen()), map (c.getBlue()), c.getAlpha());
}

// Builds one preset unit. With fromCatalogue the unit starts from the catalogue's module for that
// type and the listed values overwrite or extend its parameters; without it, the listed values go
// onto a plain FXUnit with a fresh id. The display name is replaced in both cases.
FXUnit studioUnit (const juce::String& type, const juce::String& name,
                   std::initializer_list<std::pair<const char*, float>> values, bool fromCatalogue)
{
    FXUnit unit;

    if (fromCatalogue)
    {
        unit = createDefaultFxModule (type);
    }
    else
    {
        unit.id = makeFxUnitId();
        unit.type = type;
    }

    unit.displayName = name;

    for (const auto& [parameter, value] : values)
        unit.parameters[parameter] = value;

    return unit;
}

// Leaves the parameters as FXUnit creates them, so genre chains built from this carry no values of
// their own, unlike the studio chains.
FXUnit makeFxUnit (const juce::String& type, const juce::String& displayName)
{
    FXUnit unit;
    unit.id = makeFxUnitId();
    unit.type = type.toLowerCase();
    unit.displayName = displayName;
    return unit;
}

// Turns the short names of the genre table into units, keeping their order and using the short
// name as display name.
juce::Array<FXUnit> unitsNamed (const juce::StringArray& names)
{
    static const std::map<juce::String, juce::String> types{
        { "EQ", "eq" },         { "Comp", "compressor" }, { "Sat", "saturation" }, { "Limiter", "limiter" },
        { "Filter", "filter" }, { "Chorus", "chorus" },   { "Reverb", "reverb" },  { "Delay", "delay" },
    };
    juce::Array<FXUnit> chain;

    // at() throws std::out_of_range for a name missing from the map, so a new name in the genre
    // table needs an entry in types first.
    for (const auto& name : names)
        chain.add (makeFxUnit (types.at (name), name));

    return chain;
}
} // namespace

// Array order is chain order: EQ, then compressor, then reverb. These units skip the catalogue, so
// parameters not listed here are not filled in from it.
juce::Array<FXUnit> buildVocalChain()
{
    return { studioUnit ("eq", "Vocal EQ",
                         { { "low_gain", -3.0f }, { "mid_gain", 1.5f }, { "high_gain", 3.0f }, { "low_freq", 160.0f },
                           { "high_freq", 5000.0f } },
                         false),
             studioUnit ("compressor", "Vocal Comp",
                         { { "threshold", -18.0f }, { "ratio", 3.5f }, { "attack", 8.0f }, { "release", 120.0f },
                           { "makeup", 2.5f } },
                         false),
             studioUnit ("reverb", "Vocal Plate",
                         { { "room_size", 0.45f }, { "decay", 1.6f }, { "damping", 0.55f }, { "mix", 0.2f },
                           { "pre_delay", 18.0f } },
                         false) };
}

// Uses catalogue modules as the base, so a parameter that the catalogue defines but this list
// omits keeps its catalogue value.
juce::Array<FXUnit> buildStemPunchChain()
{
    return { studioUnit ("eq", "Stem HPF",
                         { { "low_gain", -4.5f }, { "mid_gain", 1.0f }, { "high_gain", 1.5f }, { "low_freq", 110.0f },
                           { "high_freq", 6000.0f } },
                         true),
             studioUnit ("transient", "Punch Tran",
                         { { "attack_db", 4.5f }, { "sustain_db", -2.0f }, { "sensitivity_ms", 12.0f },
                           { "sc_hpf_hz", 90.0f }, { "output_db", 0.0f }, { "mix", 1.0f } },
                         true),
             studioUnit ("clipper", "Stem Clip",
                         { { "drive_db", 3.0f }, { "ceiling_db", -1.0f }, { "knee", 0.3f }, { "delta", 0.0f },
                           { "oversample", 1.0f }, { "output_db", 0.0f }, { "mix", 1.0f } },
                         true) };
}

// The limiter is last in the array, after the compressor and clipper that add level. Like the stem
// chain, it starts from catalogue modules. Nothing ties it to the master bus: applyMasterGlue puts
// it on whichever target is selected.
juce::Array<FXUnit> buildMasterGlueChain()
{
    return { studioUnit ("multiband", "Master Split",
                         { { "xover_low_hz", 150.0f }, { "xover_high_hz", 3500.0f }, { "low_gain_db", 0.5f },
                           { "mid_gain_db", 0.0f }, { "high_gain_db", 1.0f }, { "low_width", 0.0f },
                           { "mid_width", 1.0f }, { "high_width", 1.15f }, { "band_solo", 0.0f } },
                         true),
             studioUnit ("compressor", "Glue Comp",
                         { { "threshold", -14.0f }, { "ratio", 2.5f }, { "attack", 20.0f }, { "release", 120.0f },
                           { "makeup", 1.5f } },
                         true),
             studioUnit ("clipper", "Soft Clip",
                         { { "drive_db", 2.0f }, { "ceiling_db", -0.5f }, { "knee", 0.45f }, { "delta", 0.0f },
                           { "oversample", 1.0f }, { "output_db", 0.0f }, { "mix", 1.0f } },
                         true),
             studioUnit ("limiter", "Master Lim", { { "ceiling", -0.3f }, { "release", 60.0f }, { "gain", 1.5f } },
                         true) };
}

//==============================================================================
class FXChainPanel::TargetRowButton : public juce::Button
{
public:
    TargetRowButton (const juce::String& k, const juce::String& label, juce::uint32 c)
        : juce::Button (label), key (k), colour (c)
    {
    }

    // Draws from the plain fields below, which rebuildTargetRows and updateRowStates fill in;
    // nothing here looks up a chain. Selection wins over the pressed look, and pressed over hover.
    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        const auto w = (float) getWidth(), h = (float) getHeight();

        if (selected || down || over)
        {
            g.setColour (selected ? juce::Colour (accent).withAlpha (0.22f)
                                  : juce::Colour (down ? 0xff1e1e1e : 0xff2d2d30));
            g.fillRoundedRectangle (2.0f, 1.0f, w - 4.0f, h - 2.0f, 5.0f);
        }

        if (selected)
        {
            g.setColour (juce::Colour (accent));
            g.fillRoundedRectangle (3.0f, 5.0f, 3.0f, h - 10.0f, 1.5f);
        }

        g.setColour (juce::Colour (colour));
        g.fillEllipse (10.0f, (h - 7.0f) * 0.5f, 7.0f, 7.0f);

        // Starts right of the colour dot and stops 10 px before the edge. For a row 170 px wide
        // this is x 23 to 160, and jmax keeps the width from going negative on tiny rows.
        auto text = juce::Rectangle<float> (23.0f, 0.0f, juce::jmax (0.0f, w - 33.0f), h);

        // A count of zero draws no pill, and the name keeps the full width.
        if (unitCount > 0)
        {
            const auto pill = juce::Rectangle<float> (text.getRight() - 20.0f, (h - 16.0f) * 0.5f, 20.0f, 16.0f);

            if (active)
            {
                g.setColour (juce::Colour (live).withAlpha (selected ? 0.35f : 0.22f));
                g.fillRoundedRectangle (pill, 8.0f);
                g.setColour (juce::Colour (live).withAlpha (0.75f));
                g.drawRoundedRectangle (pill, 8.0f, 0.9f);
                g.setColour (brighter (juce::Colour (live), 0.25f));
            }
            else
            {
                g.setColour (brighter (juce::Colour (0xff2d2d30), 0.1f));
                g.fillRoundedRectangle (pill, 8.0f);
                g.setColour (juce::Colour (0xff686874));
            }

            g.setFont (juce::Font (10.5f, juce::Font::bold));
            UI::PaintedText::draw (g, juce::String (unitCount), pill, juce::Justification::centred, false);
            // Takes the 20 px pill plus a 4 px gap off the name, so the 170 px row leaves the text
            // x 23 to 136.
            text.removeFromRight (24.0f);
        }

        g.setFont (juce::Font (12.0f, selected ? juce::Font::bold : juce::Font::plain));
        g.setColour (juce::Colour (selected ? 0xffe6e6ec : 0xffa6a6b2));
        UI::PaintedText::drawFitted (g, getButtonText(), text.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
    }

    juce::String key;
    juce::uint32 colour;
    // Cached copies of the chain's state. updateRowStates compares them with the chains map and
    // repaints just the rows that differ, so change them there or in rebuildTargetRows.
    int unitCount = 0;
    bool active = false, selected = false;
};

// Draws a pill inset by half a pixel so its 1 px outline stays sharp. At the 46 x 18 size set in
// resized, w is 45 and h is 16.
void FXChainPanel::LiveStatusBadge::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth() - 1.0f, h = (float) getHeight() - 2.0f;

    // Skips sizes too small for the dot and text, including the empty bounds resized assigns when
    // the badge has no room.
    if (w < 12.0f || h < 10.0f)
        return;

    const auto colour = juce::Colour (live);
    g.setColour (colour.withAlpha (0.18f));
    g.fillRoundedRectangle (0.5f, 1.0f, w, h, h / 2.0f);
    g.setColour (colour.withAlpha (0.75f));
    g.drawRoundedRectangle (0.5f, 1.0f, w, h, h / 2.0f, 1.0f);
    g.setColour (colour);
    g.fillEllipse (6.5f, 1.0f + (h - 5.0f) * 0.5f, 5.0f, 5.0f);
    g.setColour (brighter (colour, 0.25f));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    // Text begins after the dot and ends 4 px before the pill's right edge: with w = 45 the width
    // is 45.5 - 13.5 - 4 = 28.
    UI::PaintedText::draw (g, "LIVE", juce::Rectangle<float> (13.5f, 1.0f, juce::jmax (0.0f, w + 0.5f - 13.5f - 4.0f), h),
                           juce::Justification::centred, false);
}

//==============================================================================
const juce::StringArray& FXChainPanel::presetIds()
{
    // The order is a contract with the preset menu, where item id is index + 1. The first three
    // must stay the studio chains, because the constructor adds items 1 to 3 by hand and loops
    // over the genres from index 3.
    static const juce::StringArray ids{ "vocal_chain", "stem_punch", "master_glue", "trap",  "trap_soul",
                                        "lofi",        "boom_bap",   "house",       "drill", "g_funk",
                                        "rnb",         "ethiopian_traditional",     "eskista" };
    return ids;
}

// Sets up the controls, connects the callbacks and ends with the master bus selected. It works
// without a project; setProjectState attaches one later.
FXChainPanel::FXChainPanel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colour (0xffe6e6ec));
    targetTitleLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    targetTitleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff1e90ff));
    targetTitleLabel.setJustificationType (juce::Justification::centredLeft);
    liveBadge.setTooltip (activeTip);
    liveBadge.setInterceptsMouseClicks (false, false);

    const auto style = [] (juce::TextButton& b, juce::Colour colour, const juce::String& tip)
    {
        b.setColour (juce::TextButton::buttonColourId, colour);
        b.setTooltip (tip);
    };
    style (vocalButton, juce::Colour (0xff1976d2),
           "1-click Studio Vocal Chain (Presence EQ -> Vocal Comp -> Subtle Plate Reverb) on the active track/bus");
    vocalButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    style (copyButton, juce::Colour (0xff2d2d30), "Copy all FX chains to clipboard");
    style (pasteButton, juce::Colour (0xff2d2d30), "Paste FX chains from clipboard");
    style (resetButton, juce::Colour (0xfff44336).withAlpha (0.75f), "Clear FX chain for the active bus/track");
    style (popOutButton, juce::Colour (0xff2d2d30), {});
    popOutButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6e6ec));
    // copyChainsToClipboard enables it once there is something to paste.
    pasteButton.setEnabled (false);
    presetMenu.setTextWhenNothingSelected ("FX Preset...");
    presetMenu.setTooltip ("Load a categorized Studio FX chain or Genre preset onto the active target/buses.");

    // Built once: the items never change.
    presetMenu.clear (juce::dontSendNotification);
    presetMenu.addSectionHeading ("STUDIO CHAINS");
    presetMenu.addItem ("Vocal Chain (Active Target)", 1);
    presetMenu.addItem ("Stem Punch (EQ + TRAN + CLIP)", 2);
    presetMenu.addItem ("Master Glue (XOVER + CMP + CLIP + LIM)", 3);
    presetMenu.addSeparator();
    presetMenu.addSectionHeading ("GENRE CHAINS");

    // Makes the label from the id: "boom_bap" is at index 6, so it becomes "Boom bap" with item id
    // 7.
    for (int i = 3; i < presetIds().size(); ++i)
    {
        auto label = presetIds()[i].replace ("_", " ");

        if (label.isNotEmpty())
            presetMenu.addItem (label.substring (0, 1).toUpperCase() + label.substring (1), i + 1);
    }

    vocalButton.onClick = [this] { applyVocalChain(); };
    copyButton.onClick = [this] { copyChainsToClipboard(); };
    pasteButton.onClick = [this] { pasteChainsFromClipboard(); };
    resetButton.onClick = [this] { clearSelectedChain(); };
    // Only asks for the opposite state. The flag, text and tooltip change when setPoppedOut is
    // called, so a listener has to call it after moving the panel.
    popOutButton.onClick = [this] { listeners.call ([pop = !popped] (Listener& l) { l.popOutRequested (pop); }); };
    presetMenu.onChange = [this]
    {
        const int id = presetMenu.getSelectedId();

        // An id of 0 means that nothing is selected in a ComboBox, and the range check keeps it
        // from becoming index -1.
        if (id >= 1 && id <= presetIds().size())
            applyChainPreset (presetIds()[id - 1]);
    };

    for (auto* c : std::initializer_list<juce::Component*>{ &title, &targetTitleLabel, &vocalButton, &presetMenu,
                                                            &copyButton, &pasteButton, &resetButton, &popOutButton,
                                                            &targetList, &strip, &parameterPanel })
        addAndMakeVisible (c);

    // Added hidden, unlike the controls above; updateLiveBadge decides when it shows.
    addChildComponent (liveBadge);
    // The false leaves ownership with this panel: rowHolder is a member, and the viewport must not
    // delete it.
    targetList.setViewedComponent (&rowHolder, false);
    targetList.setScrollBarsShown (true, false);

    strip.addListener (this);
    parameterPanel.addListener (this);

    // Gives the buses an entry from the start, so they exist, though empty, before a project is
    // attached.
    for (const auto* bus : busKeys)
        chains[bus] = {};

    setPoppedOut (false);
    // Rows are built before the selection so that updateRowStates inside selectTarget finds the
    // master row and need not rebuild the list.
    rebuildTargetRows();
    selectedKey.clear();
    selectTarget ("master");
}

// Detaches from the project and the two child components. Queued callbacks need no cancelling
// here, since they hold weak references and do nothing once the panel is gone.
FXChainPanel::~FXChainPanel()
{
    if (project != nullptr)
        project->removeListener (this);

    strip.removeListener (this);
    parameterPanel.removeListener (this);
}

// Moves the tree listener from the old project to the new one and loads the new chains. Passing
// null just detaches: the chains and rows already in memory stay as they are.
void FXChainPanel::setProjectState (Project::ProjectState* state)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project != nullptr)
        project->removeListener (this);

    project = state;

    if (project != nullptr)
    {
        project->addListener (this);
        reloadChainsFromProject();
    }
}

//==============================================================================
void FXChainPanel::reloadChainsFromProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr)
        return;

    // While set, notifyChainsChanged stays silent and parameterChanging stops before its project
    // write, so filling the strip cannot come back as a user edit. The old value returns on scope
    // exit.
    const juce::ScopedValueSetter<bool> quiet (suppressNotifications, true);

    for (const auto* bus : busKeys)
        chains[bus] = parseFxChain (project->getFxChains().fxBusToJson (bus));

    // Track chains are dropped before the read so that one deleted from the project does not
    // survive here. erase returns the next iterator, which keeps the loop valid.
    for (auto it = chains.begin(); it != chains.end();)
        it = isTrackKey (it->first) ? chains.erase (it) : std::next (it);

    for (const auto& node : project->getTree().getChildWithName (Project::IDs::FX_CHAINS))
    {
        if (!node.hasType (Project::IDs::FX_BUS))
            continue;

        const auto key = node.getProperty (Project::IDs::bus).toString().trim();

        // Buses were read above, so just the track nodes are taken from the tree. Tracks without a
        // node here are filled in by refreshTargets.
        if (isTrackKey (key))
            chains[key] = parseFxChain (project->getFxChains().fxBusToJson (key));
    }

    refreshTargets();
    const auto keep = selectedKey;
    selectedKey.clear();
    selectTarget (isKnownTarget (keep) ? keep : juce::String ("master"));
}

// Rebuilds trackTargets from the project's mixer nodes and loads chains for tracks not seen yet.
// Pointers from findTarget become invalid here, because the vector is cleared.
void FXChainPanel::refreshTargets()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackTargets.clear();

    if (project != nullptr)
    {
        static const juce::uint32 palette[] = { 0xff56b6c2, 0xffe5c07b, 0xffc678dd, 0xff98c379,
                                                0xffe06c75, 0xff61afef, 0xffd19a66, 0xff4ec9b0 };
        int position = 0;

        for (const auto& node : project->getTree().getChildWithName (Project::IDs::MIXER))
        {
            if (!node.hasType (Project::IDs::TRACK))
                continue;

            TrackTarget target;
            // A track without an index property takes its position among the TRACK nodes.
            target.index = node.hasProperty (Project::IDs::index) ? (int) node.getProperty (Project::IDs::index) : position;
            target.isAudio = Project::isAudioTrack (node);
            target.audioTrackId = target.isAudio ? (int) node.getProperty (Project::IDs::audioTrackId, -1) : -1;
            // An audio track with a positive id is keyed by that id, for example "audio_track_5",
            // so its key does not depend on its index. Other tracks use "track_" and their index.
            target.key = target.isAudio && target.audioTrackId > 0
                             ? "audio_track_" + juce::String (target.audioTrackId)
                             : "track_" + juce::String (juce::jmax (0, (int) node.getProperty (Project::IDs::index, 0)));
            target.name = node.getProperty (Project::IDs::name).toString().trim();

            if (target.name.isEmpty())
                target.name = "Track " + juce::String (target.index + 1);

            // Non-audio tracks cycle through the eight colours: index 10 takes entry 2. The jmax
            // matters because a negative remainder would read before the array.
            target.colour = target.isAudio ? 0xff2196f3 : palette[juce::jmax (0, target.index) % 8];
            ++position;

            // A chain already in the map is kept, so a refresh after a rename or an added track
            // does not replace it with the project's copy.
            if (chains.find (target.key) == chains.end())
            {
                if (target.isAudio)
                {
                    chains[target.key] = parseFxChain (project->getFxChains().getTrackFxChainJson (target.audioTrackId, target.index));
                    const auto indexKey = "track_" + juce::String (target.index);

                    // An audio track without a positive id uses the index key itself, and the
                    // check stops its freshly loaded chain from being erased.
                    if (indexKey != target.key)
                        chains.erase (indexKey);
                }
                else
                {
                    chains[target.key] = parseFxChain (project->getFxChains().fxBusToJson (target.key));
                }
            }

            trackTargets.push_back (target);
        }
    }

    if (!isKnownTarget (selectedKey))
    {
        selectTarget ("master");
        return;
    }

    targetTitleLabel.setText (targetTitle (selectedKey), juce::dontSendNotification);
    rebuildTargetRows();
}

// Stores the chain as held in chains, not in the strip, so call syncChainFromStrip first if the
// strip has newer edits. newStep chooses whether the write opens its own undo step. Without a
// project or a key it does nothing.
void FXChainPanel::writeChainToProject (const juce::String& key, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || key.isEmpty())
        return;

    // Value tree listeners are called synchronously, so the flag is still set when this write
    // reaches chainsNodeChanged, which then queues no reload.
    const juce::ScopedValueSetter<bool> writing (writingToProject, true);
    project->getFxChains().setFxChainFromJson (key, writeJson (getChainVar (key)), newStep);
}

// Writes tracks as well as buses. The map must not change during the loop; the panel's own tree
// callbacks keep to that by deferring their work.
void FXChainPanel::writeAllChainsToProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (const auto& entry : chains)
        writeChainToProject (entry.first);
}

// Produces an object with one array per bus, plus "tracks" and "audio_tracks" objects keyed by the
// number alone: "track_3" is stored as "3" under "tracks". pasteChainsFromClipboard reads the same
// layout and puts the prefixes back.
juce::var FXChainPanel::exportChainsVar() const
{
    auto* object = new juce::DynamicObject();
    // The var holds a reference to the object and keeps the raw pointer valid; the two track
    // objects get the same treatment below.
    juce::var result (object);

    for (const auto* bus : busKeys)
        object->setProperty (bus, getChainVar (bus));

    auto* tracks = new juce::DynamicObject();
    auto* audioTracks = new juce::DynamicObject();
    juce::var tracksVar (tracks), audioVar (audioTracks);

    for (const auto& [key, chain] : chains)
    {
        // Empty track chains are left out, whereas the buses above are exported even when empty.
        if (chain.isEmpty())
            continue;

        if (key.startsWith ("audio_track_"))
            audioTracks->setProperty (key.fromFirstOccurrenceOf ("audio_track_", false, false), chainToVar (chain));
        else if (key.startsWith ("track_"))
            tracks->setProperty (key.fromFirstOccurrenceOf ("track_", false, false), chainToVar (chain));
    }

    if (!tracks->getProperties().isEmpty())
        object->setProperty ("tracks", tracksVar);

    if (!audioTracks->getProperties().isEmpty())
        object->setProperty ("audio_tracks", audioVar);

    return result;
}

juce::String FXChainPanel::exportChains() const { return writeJson (exportChainsVar()); }

void FXChainPanel::copyChainsToClipboard()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Brings the selected chain up to date from the strip before the export reads the map.
    syncChainFromStrip();
    clipboardText = exportChains();
    juce::SystemClipboard::copyTextToClipboard (clipboardText);
    pasteButton.setEnabled (true);
}

void FXChainPanel::pasteChainsFromClipboard()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto text = clipboardText.isNotEmpty() ? clipboardText : juce::SystemClipboard::getTextFromClipboard();

    if (text.isEmpty())
        return;

    // Any program can fill the clipboard: the text goes through the reader with the depth rule.
    const auto parsed = util::parseJson (text);

    // Text that does not parse leaves the chains untouched, since nothing has been changed up to
    // this point.
    if (parsed.isVoid())
        return;

    // A value that is not an array gives an empty chain.
    const auto readChain = [] (const juce::var& value)
    {
        juce::Array<FXUnit> chain;

        if (const auto* list = value.getArray())
            for (const auto& unit : *list)
                chain.add (parseProcessorDescriptor (unit));

        return chain;
    };
    const bool isObject = parsed.getDynamicObject() != nullptr;

    for (const auto* bus : busKeys)
        chains[bus] = isObject ? readChain (parsed.getProperty (bus, {})) : juce::Array<FXUnit>();

    // Restores the full keys: property "3" under "tracks" becomes "track_3". Tracks not named in
    // the text keep their present chain.
    for (const auto& [group, prefix] : { std::pair<const char*, const char*>{ "tracks", "track_" },
                                         std::pair<const char*, const char*>{ "audio_tracks", "audio_track_" } })
        if (auto* object = parsed.getProperty (group, {}).getDynamicObject())
            for (const auto& property : object->getProperties())
                chains[prefix + property.name.toString()] = readChain (property.value);

    const auto keep = selectedKey;
    selectedKey.clear();
    // Refills the strip from the pasted data. Without this it would still hold the old units, and
    // the next syncChainFromStrip would overwrite the pasted chain with them.
    selectTarget (keep);
    writeAllChainsToProject();
    notifyChainsChanged();
}

void FXChainPanel::clearSelectedChain()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chains[selectedKey].clear();
    // The strip has to be emptied along with the map entry, or the next sync would bring the
    // cleared units back.
    strip.clearUnits();
    parameterPanel.clearModule();
    rebuildTargetRows();
    updateLiveBadge();
    writeChainToProject (selectedKey);
    notifyChainsChanged();
}

// Replaces a chain from outside the panel. It neither writes to the project nor calls
// notifyChainsChanged; that is left to the caller. A key with no content after trimming is
// ignored.
void FXChainPanel::setChainForKey (const juce::String& rawKey, const juce::Array<FXUnit>& units)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto key = rawKey.trim();

    if (key.isEmpty())
        return;

    juce::Array<FXUnit> normalised;

    // Works on a copy of each unit. One without an id gets a new one, type " EQ " becomes "eq",
    // and an empty display name falls back to that cleaned type.
    for (auto unit : units)
    {
        if (unit.id.isEmpty())
            unit.id = makeFxUnitId();

        unit.type = unit.type.trim().toLowerCase();

        if (unit.displayName.isEmpty())
            unit.displayName = unit.type;

        normalised.add (unit);
    }

    chains[key] = normalised;

    if (key == selectedKey)
    {
        // Read before setUnits replaces the strip's content. If a unit with the same id is in the
        // new chain it stays selected, otherwise the first one is.
        const auto keep = parameterPanel.isShowingModule() ? parameterPanel.getShownModule().id : juce::String();
        strip.setUnits (normalised);

        if (keep.isEmpty() || !strip.selectUnitById (keep))
            strip.selectFirstUnit();
    }

    if (!updateRowStates())
        rebuildTargetRows();

    updateLiveBadge();
}

juce::var FXChainPanel::getChainVar (const juce::String& key) const { return chainToVar (getChain (key)); }

juce::var FXChainPanel::getTrackChainVar (int trackIndex) const { return chainToVar (getTrackChain (trackIndex)); }

// Returns a copy, and an empty array for an unknown key, so the result does not tell a missing
// chain from an empty one. Unlike chains[key], the lookup adds no entry.
juce::Array<FXUnit> FXChainPanel::getChain (const juce::String& key) const
{
    const auto it = chains.find (key);
    return it != chains.end() ? it->second : juce::Array<FXUnit>();
}

juce::Array<FXUnit> FXChainPanel::getTrackChain (int trackIndex) const
{
    return trackIndex < 0 ? juce::Array<FXUnit>() : getChain ("track_" + juce::String (trackIndex));
}

juce::Array<FXUnit> FXChainPanel::getAudioTrackChain (int audioTrackId) const
{
    return audioTrackId <= 0 ? juce::Array<FXUnit>() : getChain ("audio_track_" + juce::String (audioTrackId));
}

// Tells whether an entry exists at all, even an empty one, which getAudioTrackChain cannot show.
bool FXChainPanel::hasAudioTrackChain (int audioTrackId) const
{
    return audioTrackId > 0 && chains.find ("audio_track_" + juce::String (audioTrackId)) != chains.end();
}

bool FXChainPanel::hasActiveUnits (const juce::String& key) const
{
    const auto it = chains.find (key);
    return it != chains.end() && chainActive (it->second);
}

// Sums over the whole map, buses and tracks together, whatever target is selected.
unsigned FXChainPanel::countActiveUnits() const
{
    unsigned count = 0;

    for (const auto& entry : chains)
        count += (unsigned) std::count_if (entry.second.begin(), entry.second.end(), unitActive);

    return count;
}

// The buses count as known even with no project, which makes "master" a usable fallback selection.
bool FXChainPanel::isKnownTarget (const juce::String& key) const { return isBusKey (key) || findTarget (key) != nullptr; }

// The pointer refers into trackTargets and is valid until refreshTargets next rebuilds it. Bus
// keys give null.
const FXChainPanel::TrackTarget* FXChainPanel::findTarget (const juce::String& key) const
{
    for (const auto& target : trackTargets)
        if (target.key == key)
            return &target;

    return nullptr;
}

void FXChainPanel::notifyChainsChanged()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!suppressNotifications)
        listeners.call ([this] (Listener& l) { l.chainsChanged (this); });
}

// Relies on the strip showing selectedKey's chain. selectTarget keeps the two paired; calling this
// between a change to the map and the refill of the strip loses the change.
void FXChainPanel::syncChainFromStrip() { chains[selectedKey] = strip.getDescriptors(); }

//==============================================================================
juce::String FXChainPanel::targetTitle (const juce::String& key) const
{
    static const std::map<juce::String, juce::String> buses{
        { "master", "Master Bus" }, { "drums", "Drums Bus" }, { "bass", "Bass Bus" }, { "melodic", "Melodic Bus" }
    };

    if (const auto it = buses.find (key); it != buses.end())
        return it->second;

    if (const auto* target = findTarget (key))
        return (target->isAudio ? "Audio Track " : "Track ") + juce::String (target->index + 1) + ": " + target->name;

    return key;
}

// Switches the title, strip, rows and badge to a target, and also serves to reload the strip after
// the map changed for the current one. It does not save the strip's content first, so edits must
// already be in chains.
void FXChainPanel::selectTarget (const juce::String& key)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    selectedKey = key;
    targetTitleLabel.setText (targetTitle (key), juce::dontSendNotification);

    static const std::map<juce::String, juce::String> headings{
        { "master", "Master" }, { "drums", "Drums" }, { "bass", "Bass" }, { "melodic", "Melodic" }
    };
    const auto* target = findTarget (key);
    const auto heading = headings.find (key);
    strip.setTitle (heading != headings.end() ? heading->second : target != nullptr ? target->name : key);
    // operator[] creates an empty chain for a new key, so selecting a target is enough to give it
    // an entry.
    strip.setUnits (chains[key]);
    strip.selectFirstUnit();

    // Updates the existing rows when it can; a rebuild is needed only if no row stands for the
    // selected key.
    if (!updateRowStates())
        rebuildTargetRows();

    // Runs after the title text has changed, because the resized call inside measures that text.
    updateLiveBadge();
    repaint();
}

// Refreshes first so that a track added moments ago can be matched. Negative indices become 0, and
// an index with no match, say 12, selects "track_12" without a row of its own.
void FXChainPanel::selectTrackTarget (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    refreshTargets();
    trackIndex = juce::jmax (0, trackIndex);

    for (const auto& target : trackTargets)
        if (target.index == trackIndex)
            return selectTarget (target.key);

    selectTarget ("track_" + juce::String (trackIndex));
}

// Records the state and relabels the button; moving the panel between windows is the listener's
// job.
void FXChainPanel::setPoppedOut (bool poppedOut)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    popped = poppedOut;
    popOutButton.setButtonText (popped ? "Dock" : "Pop Out");
    popOutButton.setTooltip (popped ? "Dock FX Chain back into the bottom drawer"
                                    : "Pop FX Chain out into a resizable floating window");
    resized();
}

// Recreates the whole target list, for changes updateRowStates cannot express such as new, removed
// or renamed tracks.
void FXChainPanel::rebuildTargetRows()
{
    // A row's click handler is on the stack, and clearing rows would destroy the button and the
    // lambda still running. The rebuild is posted instead, and rebuildPending folds repeated
    // requests into one.
    if (selectingDepth > 0)
    {
        if (!rebuildPending)
        {
            rebuildPending = true;
            // The weak reference covers the panel being deleted before the message arrives.
            juce::MessageManager::callAsync ([safe = juce::WeakReference<FXChainPanel> (this)]
            {
                if (safe != nullptr)
                {
                    safe->rebuildPending = false;
                    safe->rebuildTargetRows();
                }
            });
        }

        return;
    }

    rebuildPending = false;
    // Destroying a component also removes it from its parent, so rowHolder is emptied by this too.
    rows.clear();
    const int w = juce::jmax (130, targetList.getWidth() - 10);
    int y = 2;

    // Both lambdas place an item at y and move y on: 20 px for a header, 27 for a row. The bus
    // header sits at 2, master at 22 and melodic at 103; after the 6 px gap and second header, the
    // first track starts at 156.
    const auto header = [&] (const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setFont (juce::Font (10.5f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, juce::Colour (0xffa6a6b2).withAlpha (0.8f));
        label->setBounds (6, y, w - 8, 18);
        rowHolder.addAndMakeVisible (*label);
        rows.push_back (std::move (label));
        y += 20;
    };
    const auto row = [&] (const juce::String& key, const juce::String& label, juce::uint32 colour)
    {
        auto button = std::make_unique<TargetRowButton> (key, label, colour);
        const auto chain = chains.find (key);
        button->unitCount = chain != chains.end() ? chain->second.size() : 0;
        button->active = hasActiveUnits (key);
        button->selected = key == selectedKey;
        button->setTooltip (button->active ? activeTip : juce::String());
        // The key is captured by value because the target list may be rebuilt before the click.
        // The depth counter makes any rebuild requested by selectTarget wait until this handler
        // has returned.
        button->onClick = [this, key]
        {
            ++selectingDepth;
            selectTarget (key);
            --selectingDepth;
        };
        button->setBounds (0, y, w, 26);
        rowHolder.addAndMakeVisible (*button);
        rows.push_back (std::move (button));
        y += 27;
    };

    header ("BUSES");
    row ("master", "Master", 0xff007acc);
    row ("drums", "Drums", 0xffffc35f);
    row ("bass", "Bass", 0xff64c8ff);
    row ("melodic", "Melodic", 0xffc694ff);
    y += 6;
    header ("TRACKS");

    if (trackTargets.empty())
    {
        auto label = std::make_unique<juce::Label> (juce::String(), "No tracks loaded");
        label->setFont (juce::Font (11.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (0xff686874));
        label->setBounds (8, y, w - 10, 20);
        rowHolder.addAndMakeVisible (*label);
        rows.push_back (std::move (label));
        y += 22;
    }

    for (const auto& target : trackTargets)
        row (target.key,
             target.isAudio ? "[AUD] " + target.name : juce::String (target.index + 1) + ". " + target.name,
             target.colour);

    // At least as tall as the viewport; beyond that the list scrolls.
    rowHolder.setSize (w, juce::jmax (targetList.getHeight(), y + 6));
}

// Brings the count, active and selected state of the existing rows up to date and returns whether
// one of them is the selected target. Names and the set of rows are not touched, and callers
// rebuild on false.
bool FXChainPanel::updateRowStates()
{
    bool found = false;

    for (const auto& component : rows)
    {
        // Headers and the empty-list label share the vector and are skipped by the cast.
        auto* row = dynamic_cast<TargetRowButton*> (component.get());

        if (row == nullptr)
            continue;

        const auto chain = chains.find (row->key);
        const int count = chain != chains.end() ? chain->second.size() : 0;
        const bool active = hasActiveUnits (row->key), selected = row->key == selectedKey;
        found = found || selected;

        if (count != row->unitCount || active != row->active || selected != row->selected)
        {
            row->unitCount = count;
            row->active = active;
            row->selected = selected;
            row->setTooltip (active ? activeTip : juce::String());
            row->repaint();
        }
    }

    return found;
}

// The header layout depends on whether the badge shows, since it shares its space with the target
// title, so a visibility change has to be followed by resized.
void FXChainPanel::updateLiveBadge()
{
    liveBadge.setVisible (hasActiveUnits (selectedKey));
    resized();
}

// The button belongs to rows, so the pointer lasts until the next rebuild.
juce::Button* FXChainPanel::findTargetRow (const juce::String& key) const
{
    for (const auto& component : rows)
        if (auto* row = dynamic_cast<TargetRowButton*> (component.get()); row != nullptr && row->key == key)
            return row;

    return nullptr;
}

// Gives the texts in display order, section headers and the "No tracks loaded" label included.
juce::StringArray FXChainPanel::getRowTexts() const
{
    juce::StringArray texts;

    for (const auto& component : rows)
    {
        if (auto* label = dynamic_cast<juce::Label*> (component.get()))
            texts.add (label->getText());
        else if (auto* button = dynamic_cast<juce::Button*> (component.get()))
            texts.add (button->getButtonText());
    }

    return texts;
}

//==============================================================================
void FXChainPanel::applyChainPreset (const juce::String& presetId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (presetId == "vocal_chain")
        applyVocalChain();
    else if (presetId == "stem_punch")
        applyStemPunch();
    else if (presetId == "master_glue")
        applyMasterGlue();
    else
        applyGenreChains (presetId);
}

// Expects chains[selectedKey] to hold the new chain already. selectTarget comes first so that the
// strip matches the map before listeners are told.
void FXChainPanel::finishSingleChainPreset()
{
    selectTarget (selectedKey);
    writeChainToProject (selectedKey);
    notifyChainsChanged();
}

void FXChainPanel::applyVocalChain()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chains[selectedKey] = buildVocalChain();
    finishSingleChainPreset();
}

void FXChainPanel::applyStemPunch()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chains[selectedKey] = buildStemPunchChain();
    finishSingleChainPreset();
}

void FXChainPanel::applyMasterGlue()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chains[selectedKey] = buildMasterGlueChain();
    finishSingleChainPreset();
}

// Replaces the four bus chains and leaves track chains as they are, even when a track is selected.
void FXChainPanel::applyGenreChains (const juce::String& genreId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    struct Row
    {
        juce::StringArray ids, master, drums, bass, melodic;
    };
    static const Row table[] = {
        { { "trap", "drill" }, { "EQ", "Comp", "Sat", "Limiter" }, { "EQ", "Comp", "Sat" }, { "EQ", "Comp" }, { "EQ", "Reverb", "Delay" } },
        { { "lofi" }, { "EQ", "Sat", "Comp" }, { "Sat", "Filter" }, { "Sat" }, { "Filter", "Chorus", "Reverb" } },
        { { "boom_bap" }, { "EQ", "Comp" }, { "EQ", "Comp", "Sat" }, { "EQ" }, { "EQ", "Reverb" } },
        { { "house" }, { "EQ", "Comp", "Limiter" }, { "EQ", "Comp" }, { "EQ", "Comp" }, { "EQ", "Reverb", "Delay" } },
        { { "g_funk" }, { "EQ", "Comp" }, { "EQ", "Comp" }, { "EQ", "Chorus" }, { "EQ", "Chorus", "Reverb" } },
        { { "ethiopian_traditional", "eskista" }, { "EQ", "Comp" }, { "EQ", "Comp" }, { "EQ" }, { "EQ", "Reverb" } },
        { {}, { "EQ", "Comp", "Limiter" }, { "EQ", "Comp" }, { "EQ" }, { "EQ" } },
    };
    // The search stops one short of the end, so an id found in no row yields the last row as the
    // default. "drill" shares the first row with "trap", while "rnb" and "trap_soul" are not
    // listed and get EQ, Comp, Limiter on master.
    const auto* row = std::find_if (std::begin (table), std::end (table) - 1,
                                    [&] (const Row& r) { return r.ids.contains (genreId); });

    chains["master"] = unitsNamed (row->master);
    chains["drums"] = unitsNamed (row->drums);
    chains["bass"] = unitsNamed (row->bass);
    chains["melodic"] = unitsNamed (row->melodic);
    selectTarget (selectedKey);
    writeAllChainsToProject();
    notifyChainsChanged();
}

//==============================================================================
void FXChainPanel::chainEdited (FXChainStrip*)
{
    syncChainFromStrip();

    // Passes on just the enabled flag, so the parameter panel follows a bypass click without
    // reloading the module.
    if (auto* selected = strip.getSelectedUnit())
        parameterPanel.setModuleActive (selected->getDescriptor().enabled);

    rebuildTargetRows();
    updateLiveBadge();
    writeChainToProject (selectedKey);
    notifyChainsChanged();
}

// Keeps the parameter panel on the strip's selected unit; null means that no unit is selected.
void FXChainPanel::unitSelected (FXChainStrip*, FXUnitComponent* unit)
{
    if (unit != nullptr)
        parameterPanel.showModule (unit->getDescriptor());
    else
        parameterPanel.clearModule();
}

// Runs for the values during a drag and does not call notifyChainsChanged, which
// parameterCommitted does at the end. The strip is updated before the sync, since the sync copies
// from it.
void FXChainPanel::parameterChanging (const juce::String& unitId, const juce::String& parameterId, float value)
{
    // Each live value goes into the project, where the engine hears it; the first one of a
    // gesture opens its undo step and the rest join it.
    strip.setUnitParameter (unitId, parameterId, value);
    syncChainFromStrip();

    if (project == nullptr || suppressNotifications)
        return;

    // exchange returns the old flag: false on the first value, so newStep is true, then true on
    // later ones, so newStep is false. The early return above leaves the flag alone.
    const bool newStep = ! std::exchange (parameterStepOpen, true);
    const juce::ScopedValueSetter<bool> writing (writingToProject, true);

    // If the single parameter cannot be set in the project, the whole chain is written instead,
    // with the same undo choice.
    if (! project->getFxChains().setFxUnitParameter (selectedKey, unitId, parameterId, value, newStep))
        project->getFxChains().setFxChainFromJson (selectedKey, writeJson (getChainVar (selectedKey)), newStep);
}

// Ends the gesture. After a drag the flag is set, so this write joins the open undo step; a commit
// with no change before it gets a step of its own. The flag is cleared either way.
void FXChainPanel::parameterCommitted (const juce::String& unitId, const juce::String& parameterId, float value)
{
    strip.setUnitParameter (unitId, parameterId, value);
    syncChainFromStrip();
    writeChainToProject (selectedKey, ! std::exchange (parameterStepOpen, false));
    notifyChainsChanged();
}

// Adding a subtree reports its top node alone, so a whole MIXER is checked for as well as a single
// TRACK.
void FXChainPanel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (child.hasType (Project::IDs::TRACK) || child.hasType (Project::IDs::MIXER))
        scheduleTargetRefresh();

    // When FX_CHAINS itself is added, its parent is not one of the chain types, so the child is
    // passed on instead.
    chainsNodeChanged (child.hasType (Project::IDs::FX_CHAINS) ? child : parent);
}

void FXChainPanel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (child.hasType (Project::IDs::TRACK))
        scheduleTargetRefresh();

    chainsNodeChanged (child.hasType (Project::IDs::FX_CHAINS) ? child : parent);
}

void FXChainPanel::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The rows and title show track names, so a rename has to refresh them.
    if (node.hasType (Project::IDs::TRACK) && property == Project::IDs::name)
        scheduleTargetRefresh();

    chainsNodeChanged (node);
}

void FXChainPanel::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) { chainsNodeChanged (parent); }

void FXChainPanel::chainsNodeChanged (const juce::ValueTree& node)
{
    using namespace Project;

    // Ignores the panel's own writes, nodes that do not belong to chains, and further changes
    // while a reload is queued. One undo that touches many parameters therefore costs one reload.
    if (writingToProject || reloadPending
        || ! (node.hasType (IDs::FX_CHAINS) || node.hasType (IDs::FX_BUS) || node.hasType (IDs::FX_UNIT)
              || node.hasType (IDs::FX_PARAMETERS)))
        return;

    reloadPending = true;
    juce::MessageManager::callAsync ([safe = juce::WeakReference<FXChainPanel> (this)]
    {
        if (safe == nullptr)
            return;

        safe->reloadPending = false;
        // Noted before the reload, because selectTarget moves the strip to its first unit. If the
        // unit no longer exists, the id has nothing to match.
        const auto shown = safe->parameterPanel.isShowingModule() ? safe->parameterPanel.getShownModule().id
                                                                  : juce::String();
        safe->reloadChainsFromProject();

        if (shown.isNotEmpty())
            safe->strip.selectUnitById (shown);
    });
}

// Delays the refresh until the current tree change is over and merges a burst, such as many tracks
// being added, into one.
void FXChainPanel::scheduleTargetRefresh()
{
    if (refreshPending)
        return;

    refreshPending = true;
    juce::MessageManager::callAsync ([safe = juce::WeakReference<FXChainPanel> (this)]
    {
        if (safe != nullptr)
        {
            safe->refreshPending = false;
            safe->refreshTargets();
        }
    });
}

//==============================================================================
void FXChainPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int headerHeight = juce::jmin (H, 42);
    const bool narrow = W < 660;
    auto row = juce::Rectangle<int> (0, 0, W, headerHeight).reduced (10, 7);
    // Widths are capped at what is left, so in a narrow panel the controls taken last, the vocal
    // button and then the target title, lose their space first.
    const auto take = [&row] (int width) { return row.removeFromRight (juce::jmin (width, row.getWidth())); };
    const auto gap = [&row] (int width) { row.removeFromRight (juce::jmin (width, row.getWidth())); };

    title.setBounds (row.removeFromLeft (juce::jmin (78, row.getWidth())));
    row.removeFromLeft (juce::jmin (6, row.getWidth()));
    popOutButton.setBounds (take (narrow ? 56 : 68));
    gap (4);
    resetButton.setBounds (take (narrow ? 44 : 52));
    gap (4);
    pasteButton.setBounds (take (narrow ? 44 : 52));
    gap (4);
    copyButton.setBounds (take (narrow ? 42 : 50));
    gap (6);
    presetMenu.setBounds (take (juce::jmin (145, juce::jmax (narrow ? 84 : 104, row.getWidth() / 3))));
    gap (5);
    vocalButton.setBounds (take (narrow ? 88 : 96));
    gap (6);

    // Below this width the badge is dropped in favour of the title, even if the chain is active.
    if (hasActiveUnits (selectedKey) && row.getWidth() > 74)
    {
        const int room = row.getWidth();
        int width = (int) std::ceil (targetTitleLabel.getFont().getStringWidthFloat (targetTitleLabel.getText())) + 10;
        width = juce::jmax (28, width);
        // Reserves 52 px for the 46 px badge and its gap, though the title keeps at least 28 px.
        width = juce::jmin (width, juce::jmax (room - 52, 28));
        targetTitleLabel.setBounds (row.removeFromLeft (juce::jmin (width, room)));
        row.removeFromLeft (juce::jmin (4, row.getWidth()));
        // With room = 75 the title takes 28 and the gap 4, leaving 43 for the badge. It is 3 px
        // short, so it moves 1 px left to spread the overlap.
        const int shortfall = juce::jmax (0, 46 - row.getWidth());
        liveBadge.setBounds (row.getX() - shortfall / 2, row.getCentreY() - 9, 46, 18);
    }
    else
    {
        liveBadge.setBounds ({});
        targetTitleLabel.setBounds (row.getWidth() > 24 ? row : juce::Rectangle<int>());
    }

    // A fifth of the width, held between 148 and 196 px. paint repeats this formula for the
    // divider, so change both together.
    const int L = juce::jmin (W, juce::jlimit (148, 196, W / 5));
    const int bodyTop = headerHeight + 6, B = juce::jmax (0, H - headerHeight - 12);
    targetList.setBounds (4, bodyTop, L - 8, B);

    if (rowHolder.getWidth() != targetList.getWidth())
    {
        const int w = juce::jmax (targetList.getWidth() - 8, 120);
        rowHolder.setSize (w, rowHolder.getHeight());

        // Rows are resized in place. resized also runs inside a row's click, through selectTarget
        // and updateLiveBadge, where the buttons must not be destroyed.
        for (auto& component : rows)
            if (dynamic_cast<TargetRowButton*> (component.get()) != nullptr)
                component->setSize (w, component->getHeight());
    }

    auto column = juce::Rectangle<int> (L + 8, bodyTop, juce::jmax (0, W - L - 16), B);
    // The strip takes 34 percent of the body height, limited to 76 to 94 px: a body of 346 px
    // would give 117 and is cut to 94.
    strip.setBounds (column.removeFromTop (juce::jmin (B, juce::jlimit (76, 94, B * 34 / 100))));
    column.removeFromTop (juce::jmin (6, column.getHeight()));
    parameterPanel.setBounds (column);
}

// Draws the header, its lower edge, the list column and the divider behind the child components,
// using the same 42 px header height as resized.
void FXChainPanel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int L = juce::jmin (W, juce::jlimit (148, 196, W / 5));
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xff252526));
    g.fillRect (0, 0, W, 42);
    g.setColour (juce::Colour (0xff3f3f46));
    g.fillRect (0, 42, W, 1);
    g.setColour (darker (juce::Colour (0xff252526), 0.12f));
    g.fillRect (0, 43, L, H - 43);

    // At 43 px or less there is no body, and so no divider to draw.
    if (H > 43)
    {
        g.setColour (juce::Colour (0xff3f3f46));
        g.fillRect (L, 43, 1, H - 43);
    }
}
