/*
 * Exercises the effect chain panel together with a real project. Chains are keyed by text: four
 * fixed buses plus keys such as track_2 and audio_track_3. They enter through direct setting, the
 * clipboard, the preset buttons or the preset menu, and are read back from the panel, its JSON
 * export and the project tree. A counting listener tells edits made in the panel from values set
 * by code. Most tests connect the project first; the export test works on the panel alone.
 */
#include "ui/mixer/FXChainPanel.h"

#include "project/Identifiers.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

// Counts chain changes and keeps the requested states in order, so a test can see both that a
// request came and which way it went.
struct CountingListener : FXChainPanel::Listener
{
    void chainsChanged (FXChainPanel*) override { ++changes; }
    void popOutRequested (bool popOut) override { popRequests.add (popOut); }
    int changes = 0;
    juce::Array<bool> popRequests;
};

// Gives each unit as "Vocal EQ/eq", which lets chains be compared by content without their ids,
// since those differ between builds.
juce::StringArray namesOf (const juce::Array<FXUnit>& chain)
{
    juce::StringArray names;

    for (const auto& unit : chain)
        names.add (unit.displayName + "/" + unit.type);

    return names;
}

/** FX_BUS keys of the project that hold at least one unit. */
juce::StringArray storedChains (Project::ProjectState& project)
{
    juce::StringArray keys;

    for (const auto& bus : project.getTree().getChildWithName (IDs::FX_CHAINS))
        if (bus.getNumChildren() > 0)
            keys.add (bus.getProperty (IDs::bus).toString());

    return keys;
}

class FXChainPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.addListener (&listener);
        panel.setSize (900, 300);
        UserInput::showOnDesktop (panel);

        // A bare project: no tracks of its own.
        auto mixer = project.getMixerNode();

        // The loop runs backwards because removing a child moves the later ones down an index;
        // going forwards would skip the track after each removed one. The null undo manager keeps
        // this clean-up out of the undo history.
        for (int i = mixer.getNumChildren(); --i >= 0;)
            if (mixer.getChild (i).hasType (IDs::TRACK))
                mixer.removeChild (i, nullptr);
    }

    void TearDown() override { panel.removeListener (&listener); }

    // The project is declared before the panel that is given its address, so it is destroyed after
    // it. GoogleTest builds a new fixture for each test, so no chain carries over.
    Project::ProjectState project;
    FXChainPanel panel;
    CountingListener listener;
};
} // namespace

TEST_F (FXChainPanelTest, ExportHoldsTheBusesAlwaysAndTrackChainsByKeyText)
{
    const auto fresh = juce::JSON::parse (panel.exportChains());
    EXPECT_EQ (testsupport::keysOf (fresh), juce::StringArray ({ "master", "drums", "bass", "melodic" }));

    // A bus without units is exported as an empty array, not left out, unlike a track with an
    // empty chain.
    for (const auto& key : testsupport::keysOf (fresh))
        EXPECT_EQ (fresh[key.toRawUTF8()].size(), 0) << key;

    panel.setChainForKey ("track_2", { createDefaultFxModule ("eq") });
    panel.setChainForKey ("track_10", { createDefaultFxModule ("reverb") });
    panel.setChainForKey ("track_4", {});
    // The spaces around the key are dropped, so the chain appears below under "audio_tracks" as
    // "3".
    panel.setChainForKey (" audio_track_3 ", { createDefaultFxModule ("delay") });
    const auto full = juce::JSON::parse (panel.exportChains());
    EXPECT_EQ (testsupport::keysOf (full), juce::StringArray ({ "master", "drums", "bass", "melodic", "tracks", "audio_tracks" }));
    // The keys are sorted as text, which puts "10" before "2".
    EXPECT_EQ (testsupport::keysOf (full["tracks"]), juce::StringArray ({ "10", "2" })) << "an empty chain is left out";
    EXPECT_EQ (full["audio_tracks"]["3"][0]["type"].toString(), "delay");
    EXPECT_EQ (listener.changes, 0) << "setting from outside tells nobody";
}

TEST_F (FXChainPanelTest, PasteReplacesEveryBusAndOnlyTheNamedTracksAndIgnoresBadText)
{
    panel.setProjectState (&project);
    panel.setChainForKey ("drums", { createDefaultFxModule ("compressor") });
    panel.setChainForKey ("track_1", { createDefaultFxModule ("eq") });
    // Setting a chain by key is followed by an explicit write here, so that the snapshot below
    // already holds the two chains a bad paste could damage.
    panel.writeAllChainsToProject();
    // The tree and the undo history are both recorded, because a rejected paste must not even
    // leave an empty undo step behind.
    const auto treeBefore = project.getTree().toXmlString();
    const int undoBefore = project.getUndoManager().getUndoDescriptions().size();

    for (const auto* bad : { "not json {", "" })
    {
        juce::SystemClipboard::copyTextToClipboard (bad);
        panel.pasteChainsFromClipboard();
        EXPECT_EQ (project.getTree().toXmlString(), treeBefore) << bad;
        EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), undoBefore) << bad;
        EXPECT_EQ (panel.getChain ("drums").size(), 1) << bad;
        EXPECT_EQ (listener.changes, 0) << bad;
    }

    // Valid text that names only the master still empties the drums, because a paste treats a
    // missing bus as empty. Tracks follow the other rule and change only when named.
    juce::SystemClipboard::copyTextToClipboard (R"({"master": []})");
    panel.pasteChainsFromClipboard();
    EXPECT_TRUE (panel.getChain ("drums").isEmpty());
    EXPECT_EQ (panel.getChain ("track_1").size(), 1) << "a track not named keeps its chain";
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (storedChains (project), juce::StringArray ({ "track_1" }));

    // Copy then paste in the same panel brings the chains back; Paste waits for the first Copy.
    EXPECT_FALSE (panel.getPasteButton().isEnabled());
    // The limiter is copied, cleared from the master and pasted back, so the final chain can only
    // have come from the clipboard. The direct settings in between add nothing to the count; the
    // paste raises it from 1 to 2.
    panel.setChainForKey ("master", { createDefaultFxModule ("limiter") });
    UserInput::click (panel.getCopyButton());
    EXPECT_TRUE (panel.getPasteButton().isEnabled());
    panel.setChainForKey ("master", {});
    UserInput::click (panel.getPasteButton());
    EXPECT_EQ (namesOf (panel.getChain ("master")), namesOf ({ createDefaultFxModule ("limiter") }));
    EXPECT_EQ (listener.changes, 2);
}

TEST_F (FXChainPanelTest, VocalChainOnATrackTargetWritesOnlyThatChain)
{
    auto track = project.getTracks().addMidiTrack ("Keys", "default_sine", false);
    // The index is fixed at 2 because the track's key is made from it: the target becomes track_2.
    track.setProperty (IDs::index, 2, nullptr);
    panel.setProjectState (&project);
    panel.selectTrackTarget (2);
    ASSERT_EQ (panel.getSelectedKey(), "track_2");

    UserInput::click (panel.getVocalChainButton());
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (storedChains (project), juce::StringArray ({ "track_2" }));
    // The chain is read back from the project, not from the panel, so the check covers both the
    // writing and the parsing of the units and their parameters.
    const auto chain = parseFxChain (project.getFxChains().fxBusToJson ("track_2"));
    ASSERT_EQ (chain.size(), 3);
    EXPECT_EQ (namesOf (chain), juce::StringArray ({ "Vocal EQ/eq", "Vocal Comp/compressor", "Vocal Plate/reverb" }));
    const std::map<juce::String, float> plate{ { "damping", 0.55f }, { "decay", 1.6f }, { "mix", 0.2f },
                                               { "pre_delay", 18.0f }, { "room_size", 0.45f } };
    // Comparing the whole map also catches an extra parameter, which looking up five values one by
    // one would miss.
    EXPECT_EQ (chain[2].parameters, plate);
    EXPECT_EQ (chain[0].parameters.size(), 5u);
    EXPECT_EQ (chain[0].id.length(), 32);
    EXPECT_TRUE (panel.getLiveBadge().isVisible());

    // The catalogue-built studio chains end with exactly their listed parameters.
    EXPECT_EQ (buildMasterGlueChain()[0].parameters.size(), 9u);
    EXPECT_EQ (buildStemPunchChain()[1].parameters.size(), 6u);
    // Two builds of the same chain get different ids, so a chain applied twice does not put the
    // same unit id in the project two times.
    EXPECT_NE (buildVocalChain()[0].id, buildVocalChain()[0].id);
}

TEST_F (FXChainPanelTest, GenreChainsSetTheFourBusesByRowAndLeaveTracks)
{
    panel.setProjectState (&project);
    // This chain is there to be left alone: the genre presets below write the four buses only.
    panel.setChainForKey ("track_0", { createDefaultFxModule ("eq") });

    struct Case
    {
        const char* id;
        juce::StringArray master, drums, bass, melodic;
    };
    // "Trap" with a capital is accepted as an id. The presets run one after another on the same
    // panel, so a bus that kept units from the previous genre would fail its comparison: lofi, for
    // one, has to replace drill's three drum units with its own two.
    const Case cases[] = {
        { "rnb", { "EQ", "Comp", "Limiter" }, { "EQ", "Comp" }, { "EQ" }, { "EQ" } },
        { "Trap", { "EQ", "Comp", "Limiter" }, { "EQ", "Comp" }, { "EQ" }, { "EQ" } },
        { "drill", { "EQ", "Comp", "Sat", "Limiter" }, { "EQ", "Comp", "Sat" }, { "EQ", "Comp" }, { "EQ", "Reverb", "Delay" } },
        { "lofi", { "EQ", "Sat", "Comp" }, { "Sat", "Filter" }, { "Sat" }, { "Filter", "Chorus", "Reverb" } },
        { "eskista", { "EQ", "Comp" }, { "EQ", "Comp" }, { "EQ" }, { "EQ", "Reverb" } },
    };
    const auto names = [] (const juce::Array<FXUnit>& chain)
    {
        juce::StringArray out;

        for (const auto& unit : chain)
            out.add (unit.displayName);

        return out;
    };
    int expectedChanges = 0;

    for (const auto& c : cases)
    {
        panel.applyChainPreset (c.id);
        EXPECT_EQ (names (panel.getChain ("master")), c.master) << c.id;
        EXPECT_EQ (names (panel.getChain ("drums")), c.drums) << c.id;
        EXPECT_EQ (names (panel.getChain ("bass")), c.bass) << c.id;
        EXPECT_EQ (names (panel.getChain ("melodic")), c.melodic) << c.id;
        // Four buses change, yet the listener is told once per preset, so the count rises by one
        // on each pass.
        EXPECT_EQ (listener.changes, ++expectedChanges) << c.id;
    }

    // From here on the buses hold the last preset, eskista, whose master is an EQ and a
    // compressor; the project must hold two units for it as well.
    EXPECT_EQ (panel.getChain ("master")[1].type, "compressor");
    EXPECT_TRUE (juce::JSON::parse (panel.exportChains())["master"][0]["parameters"].getDynamicObject() != nullptr);
    // A unit without parameters still exports an empty object, so a reader of the JSON always
    // finds an object there.
    EXPECT_TRUE (juce::JSON::parse (panel.exportChains())["master"][0]["parameters"].getDynamicObject()->getProperties().isEmpty());
    EXPECT_EQ (panel.getChain ("track_0").size(), 1);
    EXPECT_EQ (parseFxChain (project.getFxChains().fxBusToJson ("master")).size(), 2);

    // The menu: studio chains, then the genres by label; an item applies its preset.
    juce::StringArray labels;
    auto& menu = panel.getPresetMenu();

    for (int i = 0; i < menu.getNumItems(); ++i)
        labels.add (menu.getItemText (i));

    EXPECT_EQ (labels, juce::StringArray ({ "Vocal Chain (Active Target)", "Stem Punch (EQ + TRAN + CLIP)",
                                            "Master Glue (XOVER + CMP + CLIP + LIM)", "Trap", "Trap soul", "Lofi",
                                            "Boom bap", "House", "Drill", "G funk", "Rnb", "Ethiopian traditional",
                                            "Eskista" }));
    // Id 3 belongs to the third item, Master Glue. The synchronous notification applies it before
    // the call returns, so the master can be read at once.
    menu.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (names (panel.getChain ("master")),
               juce::StringArray ({ "Master Split", "Glue Comp", "Soft Clip", "Master Lim" }));
}

TEST_F (FXChainPanelTest, TheTargetListFollowsTheProjectsTracks)
{
    panel.setProjectState (&project);
    // With no tracks the list still has its heading and one line of text in place of the rows.
    EXPECT_EQ (panel.getRowTexts(),
               juce::StringArray ({ "BUSES", "Master", "Drums", "Bass", "Melodic", "TRACKS", "No tracks loaded" }));

    auto keys = project.getTracks().addMidiTrack ("Keys", "default_sine", false);
    // Indices count from zero and titles from one, so index 2 is listed as "3. Keys" and titled
    // "Track 3: Keys".
    keys.setProperty (IDs::index, 2, nullptr);
    auto blank = project.getTracks().addMidiTrack ("  ", "default_sine", false);
    auto vox = project.getTracks().addAudioTrack ("Vox", false);
    // The panel follows the project with a delay, so the test waits until all three tracks have
    // arrived before it reads the rows.
    ASSERT_TRUE (runUntil ([&] { return panel.getTrackTargets().size() == 3; }, 15000));
    const auto texts = panel.getRowTexts();
    // The blank track's index and the audio track's id are read from the project, so the expected
    // texts do not depend on how it numbers them. A name of spaces only is replaced by "Track" and
    // the number.
    const int blankIndex = blank.getProperty (IDs::index);
    const int voxId = vox.getProperty (IDs::audioTrackId);
    EXPECT_TRUE (texts.contains ("3. Keys")) << texts.joinIntoString ("|");
    EXPECT_TRUE (texts.contains (juce::String (blankIndex + 1) + ". Track " + juce::String (blankIndex + 1)))
        << texts.joinIntoString ("|");
    EXPECT_TRUE (texts.contains ("[AUD] Vox")) << texts.joinIntoString ("|");
    EXPECT_EQ (panel.targetTitle ("track_2"), "Track 3: Keys");
    EXPECT_EQ (panel.targetTitle ("master"), "Master Bus");

    // A row click selects its target; a selected track that goes away falls back to master.
    const auto voxKey = "audio_track_" + juce::String (voxId);
    auto* row = panel.findTargetRow (voxKey);
    ASSERT_NE (row, nullptr);
    UserInput::click (*row);
    EXPECT_EQ (panel.getSelectedKey(), voxKey);
    // Choosing a target changes what is shown, not a chain, so the listener hears nothing.
    EXPECT_EQ (listener.changes, 0);
    // The selected key now names a track that no longer exists; once the panel has noticed, the
    // selection has to move to a target that is always there.
    project.getMixerNode().removeChild (vox, nullptr);
    ASSERT_TRUE (runUntil ([&] { return panel.getSelectedKey() == "master"; }, 15000));

    // Layout at 300 pixels: 42 header, body from 48 of 246, strip 83, parameters 157.
    panel.setSize (640, 300);
    EXPECT_EQ (panel.getChainStrip().getBounds().getY(), 48);
    // The 83 of the strip and the 157 of the parameters make 240; with a 6-pixel gap between them
    // they fill the body's 246.
    EXPECT_EQ (panel.getChainStrip().getHeight(), 83);
    EXPECT_EQ (panel.getParameterPanel().getHeight(), 157);
    EXPECT_EQ (panel.getPopOutButton().getWidth(), 56);
    EXPECT_EQ (panel.getVocalChainButton().getWidth(), 88) << "wide enough for its text";
    // Between 640 and 660 pixels the header changes its layout, and the Pop Out button grows from
    // 56 to 68.
    panel.setSize (660, 300);
    EXPECT_EQ (panel.getPopOutButton().getWidth(), 68);

    // Pop Out asks; only the owner's answer changes the button.
    UserInput::click (panel.getPopOutButton());
    // The test plays the owner here. Only after this call does the button read "Dock" and the next
    // click ask for false; without it the panel would still count as docked.
    panel.setPoppedOut (true);
    EXPECT_EQ (panel.getPopOutButton().getButtonText(), "Dock");
    UserInput::click (panel.getPopOutButton());
    EXPECT_EQ (listener.popRequests, juce::Array<bool> ({ true, false }));
}
