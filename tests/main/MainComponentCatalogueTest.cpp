#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/SlotTestRig.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "library/InstrumentCatalog.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/TestSupport.h"
#include "support/DisplayInput.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::runUntil;
using testsupport::UserInput;

/** The window with its open menus drawn over it where the display shows them. */
juce::File writeScreen (juce::Component& window, const juce::String& name)
{
    auto image = window.createComponentSnapshot (window.getLocalBounds());
    juce::Graphics g (image);
    for (auto* menu : UserInput::openMenuWindows())
        g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds()),
                       menu->getScreenX() - window.getScreenX(), menu->getScreenY() - window.getScreenY());

    const auto file = testsupport::testOutputFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

/** Whether the menu's keys can land on the item, as the menu window decides it. */
bool isSelectable (const juce::PopupMenu::Item& item)
{
    if (! item.isEnabled || item.isSeparator || item.isSectionHeader)
        return false;
    return item.subMenu != nullptr ? item.subMenu->getNumItems() > 0 : item.itemID != 0;
}

/** Among the items the keys visit: the position of the first whose text starts with the prefix
    (-1 when none), and of the ticked one (-1 when none). */
std::pair<int, int> keyPositions (const juce::PopupMenu& menu, const juce::String& prefix)
{
    int position = 0, found = -1, ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (! isSelectable (item))
            continue;
        if (found < 0 && item.text.startsWith (prefix))
            found = position;
        if (item.isTicked)
            ticked = position;
        ++position;
    }
    return { found, ticked };
}

const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& prefix)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text.startsWith (prefix))
            return it.getItem().subMenu.get();
    return nullptr;
}

void pressTimes (juce::Component& window, int keyCode, int times)
{
    for (int i = 0; i < times; ++i)
        UserInput::press (window, juce::KeyPress (keyCode));
}
} // namespace

// The catalogue the window loads is what a track header's instrument picker offers: a pack found on
// the first start is indexed, named and filed by family, the user's edit from the catalogue file is
// applied, and choosing the item with the mouse makes the track play it.
TEST (MainComponentCatalogueOnItsOwnDisplay, TheHeadersPickerOffersTheLoadedCatalogueAndPlaysTheChosenItem)
{
    testsupport::TempFolder temp;
    const auto pack = temp.getChildFile ("Dusty Crate");
    ASSERT_TRUE (pack.getChildFile ("Keys").createDirectory());
    const auto sample = slottest::writeSineWav (pack.getChildFile ("Keys/01 - dusty ep.wav"), 220.0, 0.5);
    ASSERT_TRUE (sample.existsAsFile());
    const auto itemId = hxv::makeCatalogItemId ("audio", "Dusty Crate", "Keys/01 - dusty ep.wav");

    // An edit kept in the catalogue file from an earlier run, for an item not indexed yet.
    const auto catalogueFile = hxv::getInstrumentCatalogFile();
    ASSERT_TRUE (catalogueFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (catalogueFile.replaceWithText ("{\"user_overrides\": {\"" + itemId
                                                + "\": {\"display_name\": \"My Dusty EP\", \"favorite\": true}}}"));

    AppState appState (temp.getChildFile ("settings.xml"));
    appState.setLastInstrumentPath (pack.getFullPathName());
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));

    // The start-up indexed the pack in the background and saved the catalogue with the item under
    // its edited name.
    ASSERT_NE (window.getInstruments().getCatalogueLoader(), nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! window.getInstruments().getCatalogueLoader()->isScanRunning(); }, 20000));
    const auto* item = engine.getInstruments().getInstrumentCatalog().findItem (itemId);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->display_name, "My Dusty EP");
    EXPECT_EQ (item->family, "Keys");
    EXPECT_EQ (item->canonical_role, "rhodes");
    EXPECT_EQ (item->pack_name, "Dusty Crate");
    EXPECT_TRUE (catalogueFile.loadFileAsString().contains ("My Dusty EP"));

    auto& project = appState.getProjectState();
    project.newProject();
    project.getTracks().addMidiTrack ("Keys", {}, false);
    project.getUndoManager().clearUndoHistory();

    testsupport::DisplayInput display;
    const struct
    {
        int width, height;
        const char* name;
    } sizes[] = { { 1100, 700, "MainComponentCatalogue_1100x700" }, { 1920, 1080, "MainComponentCatalogue_1920x1080" } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name);
        window.setSize (size.width, size.height);
        UserInput::showOnDesktop (window);

        auto& tracks = window.getWorkspace()->getArrangementView()->getTrackList();
        auto* header = tracks.getTrackHeader (0);
        ASSERT_NE (header, nullptr);
        ASSERT_TRUE (runUntil ([&] { return header->instrumentCombo.isShowing(); }));

        // Back to the default sound, so that the choice below changes what the track plays.
        header->applyInstrumentId ("default_sine");
        ASSERT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (getTrackMidiChannel (project, 0)) != itemId; }));

        // A click opens the full menu; its type list has the pack's family with the item, which the
        // arrow keys reach from the ticked current choice. The click comes through the display, as
        // the open menu follows the display's own pointer, which the user's hand has on the box.
        display.click (header->instrumentCombo);
        ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().size() == 1; }, 10000));
        const auto& root = *header->instrumentCombo.getRootMenu();
        const auto [keysRow, tickedRow] = keyPositions (root, "Keys (");
        ASSERT_GE (keysRow, 0) << "no Keys family among the instrument types";
        const auto* keys = subMenuOf (root, "Keys (");
        ASSERT_NE (keys, nullptr);
        const auto itemRow = keyPositions (*keys, "My Dusty EP").first;
        ASSERT_GE (itemRow, 0);

        pressTimes (window, juce::KeyPress::downKey, tickedRow >= 0 ? keysRow - tickedRow : keysRow + 1);
        pressTimes (window, juce::KeyPress::rightKey, 1);
        ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().size() == 2; }, 10000));
        pressTimes (window, juce::KeyPress::downKey, itemRow);
        writeScreen (window, juce::String (size.name) + "_menu");

        pressTimes (window, juce::KeyPress::returnKey, 1);
        ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().empty(); }, 10000));

        // The track plays the sample and the project records the choice.
        const int slot = getTrackMidiChannel (project, 0);
        ASSERT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slot) == itemId; }, 10000));
        EXPECT_TRUE (engine.getSlots().getTrackSlot (slot)->isSampleLoaded());
        EXPECT_EQ (project.getTracks().getTrack (0)[IDs::instrumentId].toString(), itemId);
        EXPECT_EQ (header->getInstrumentDisplayText(), "My Dusty EP");
        writeScreen (window, juce::String (size.name) + "_chosen");
    }

    catalogueFile.deleteFile();
}

// A damaged catalogue file is refused at start-up with a status the user reads, kept beside the
// new one that the start-up then saves, and the built-in presets stay on offer.
TEST (MainComponentCatalogue, AnUnreadableCatalogueFileIsReportedAndKept)
{
    testsupport::TempFolder temp;
    const auto catalogueFile = hxv::getInstrumentCatalogFile();
    const auto bad = catalogueFile.getSiblingFile ("instrument_catalog.json.bad");
    ASSERT_TRUE (catalogueFile.getParentDirectory().createDirectory());
    const juce::String damaged ("{\"items\": [{\"id\": \"sfz:mine\", \"display_na");
    ASSERT_TRUE (catalogueFile.replaceWithText (damaged));

    const auto pack = temp.getChildFile ("Pack");
    ASSERT_TRUE (pack.createDirectory());
    slottest::writeSineWav (pack.getChildFile ("Bass 808.wav"), 55.0, 0.2);

    AppState appState (temp.getChildFile ("settings.xml"));
    appState.setLastInstrumentPath (pack.getFullPathName());
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));

    EXPECT_TRUE (window.getStatusText().startsWith ("Instrument catalog could not be read")) << window.getStatusText();
    EXPECT_TRUE (window.getStatusText().contains ("instrument_catalog.json.bad"));
    EXPECT_EQ (bad.loadFileAsString(), damaged);

    // The presets and the pack the start-up indexed in the background are there, and saved in place
    // of the damaged file.
    ASSERT_NE (window.getInstruments().getCatalogueLoader(), nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! window.getInstruments().getCatalogueLoader()->isScanRunning(); }, 20000));
    EXPECT_NE (engine.getInstruments().getInstrumentCatalog().findItem ("analog:moog_sub_bass"), nullptr);
    EXPECT_NE (engine.getInstruments().getInstrumentCatalog().findItem (hxv::makeCatalogItemId ("audio", "Pack", "Bass 808.wav")),
               nullptr);
    hxv::InstrumentCatalog reread;
    EXPECT_TRUE (reread.load (catalogueFile));
    EXPECT_EQ (reread.getItems().size(), 9u);

    catalogueFile.deleteFile();
    bad.deleteFile();
}
