#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "support/ShownMenus.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::runUntil;
using testsupport::UserInput;

/** The catalogue item ids of a menu, in order, and whether each is ticked. */
std::vector<std::pair<int, bool>> menuItems (const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0 && it.getItem().subMenu == nullptr)
            items.emplace_back (it.getItem().itemID, it.getItem().isTicked);
    return items;
}
} // namespace

// A folder added in the instrument library reaches the pad deck's Instrument menu as it reaches the
// track headers; a pick there changes what the deck's track plays, and the pads come back from it.
TEST (MainComponentPadDeckOnItsOwnDisplay, TheDecksInstrumentMenuOffersTheLibraryAndItsPickLoadsTheTrack)
{
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    auto window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window->setSize (1100, 700);
    UserInput::showOnDesktop (*window);
    // The start-up re-index refreshes the choices when it ends: let it end first.
    ASSERT_TRUE (runUntil ([&] { return ! window->getInstruments().getCatalogueLoader()->isScanRunning(); }, 20000));

    auto& project = appState.getProjectState();
    auto& workspace = *window->getWorkspace();
    auto& deck = *workspace.getPadDeck();

    // Track 1 plays pads; the piano roll's "16 Pads" shows its deck.
    project.getTracks().getTrack (0).setProperty (IDs::instrumentId, "mpc_pads", nullptr);
    workspace.reloadFromProject();
    workspace.getArrangementView()->getTrackList().selectTrack (0);
    workspace.setViewMode (1);
    ASSERT_TRUE (runUntil ([&] { return workspace.getPianoRoll()->getPadsButton().isShowing(); }));
    UserInput::click (workspace.getPianoRoll()->getPadsButton());
    ASSERT_TRUE (runUntil ([&] { return deck.isShowing(); }));
    ASSERT_TRUE (deck.getInstrumentButton().isShowing());
    ASSERT_EQ (deck.getBoundTrack(), 0);

    const auto before = deck.getInstrumentChoices().entries.size();
    const auto packs = temp.getChildFile ("Packs");
    testsupport::writeMpcProgram (packs.getChildFile ("Keys/Rhodes.xpm"), "Keygroup", "Rhodes");
    // Its sample beside it: a program whose sample is missing falls back to what the engine finds.
    arrangementtest::writeWav (packs.getChildFile ("Keys/Rhodes.wav"), 0.5);
    window->getInstrumentBrowser()->folderChosen (packs);
    ASSERT_TRUE (runUntil ([&] { return deck.getInstrumentChoices().entries.size() > before; }))
        << deck.getInstrumentChoices().entries.size();

    const auto& choices = deck.getInstrumentChoices();
    const auto rhodes = choices.indexById.find ("xpm:Keys/Rhodes.xpm");
    ASSERT_NE (rhodes, choices.indexById.end()) << "the expansion preset is offered";
    const int rhodesItem = 200000 + rhodes->second;

    // The menu the button opens: the pads, ticked, and the preset under its category.
    UserInput::click (deck.getInstrumentButton());
    ASSERT_TRUE (runUntil ([] { return ! UserInput::openMenuWindows().empty(); }));
    testsupport::writeSnapshotWithMenus (*window, "MainComponentPadDeck_instrument_menu_1100x700");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().empty(); }));

    auto items = menuItems (deck.buildInstrumentMenu());
    ASSERT_FALSE (items.empty());
    EXPECT_EQ (items.front(), std::make_pair (1, true));
    EXPECT_NE (std::find (items.begin(), items.end(), std::make_pair (rhodesItem, false)), items.end());

    // The pick, under its category, loads the preset on the deck's track, which then names it and ticks it.
    ASSERT_TRUE (testsupport::chooseFromMenuOf (deck.getInstrumentButton(), [&] { return deck.buildInstrumentMenu(); }, rhodesItem))
        << testsupport::shownMenuItems().joinIntoString (", ");
    ASSERT_TRUE (runUntil (
        [&]
        { return project.getTracks().getTrack (0)[IDs::instrumentId].toString() == "xpm:Keys/Rhodes.xpm"; }))
        << project.getTracks().getTrack (0)[IDs::instrumentId].toString();
    items = menuItems (deck.buildInstrumentMenu());
    EXPECT_NE (std::find (items.begin(), items.end(), std::make_pair (rhodesItem, true)), items.end());

    // A dismissed menu or an item the list does not hold changes nothing; the pads come back.
    // The start-up re-index may still refresh the choices, so the unknown item lies far past them.
    for (int ignored : { 0, 199995, 200000 + (int) deck.getInstrumentChoices().entries.size() + 100000 })
    {
        deck.handleInstrumentMenuResult (ignored);
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_EQ (project.getTracks().getTrack (0)[IDs::instrumentId].toString(), "xpm:Keys/Rhodes.xpm")
            << ignored;
    }

    ASSERT_TRUE (testsupport::chooseFromMenuOf (deck.getInstrumentButton(), [&] { return deck.buildInstrumentMenu(); }, 1));
    ASSERT_TRUE (runUntil (
        [&] { return project.getTracks().getTrack (0)[IDs::instrumentId].toString() == "mpc_pads"; }));

    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponentPadDeck_choices_1920x1080");
}
