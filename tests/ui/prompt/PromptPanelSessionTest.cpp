/*
 * Checks what the panel reads from the project and passes on as context: track names, the
 * project's name, a changed tempo and a browser address. The tests write to the shared appState,
 * then build the context anew or look at the button that describes it. The later tests follow the
 * track names into the role chips of a result card and settle which path the chat threads file
 * gets.
 */
#include "PromptPanelTestSupport.h"

#include "project/Identifiers.h"
#include "project/Track.h"

using testsupport::PromptPanelTest;

namespace
{
namespace IDs = Project::IDs;

// Finds the button by the start of its text among the panel's direct children, and gives null if
// there is none. The prefix works for both states, since the detached text "Context: Detached
// (click to attach)" begins with it too.
juce::TextButton* contextButtonOf (PromptPanel& panel)
{
    for (auto* c : panel.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText().startsWith ("Context: "))
            return b;

    return nullptr;
}
} // namespace

TEST_F (PromptPanelTest, TheSessionContextCarriesTheProjectAndOnlyWhenAttachedItsSnapshot)
{
    auto& project = appState.getProjectState();
    Project::Track (project.getMixerNode().getChild (0)).setName ("Drums", nullptr);
    Project::Track (project.getMixerNode().getChild (1)).setName ("  ", nullptr);

    panel->setAttachSessionContext (true, false);
    auto json = panel->buildSessionContext().toVar();
    EXPECT_TRUE (json.hasProperty ("daw_state"));
    const auto* tracks = json["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    EXPECT_TRUE (tracks->contains ("Drums"));
    EXPECT_FALSE (tracks->contains ("  ")) << "blank names are not listed";
    EXPECT_EQ (json["project_name"].toString(), "") << "a project never saved has no name";

    panel->setAttachSessionContext (false, false);
    EXPECT_FALSE (panel->buildSessionContext().toVar().hasProperty ("daw_state"));

    // A saved file with two dots in its name gives the name up to the last one.
    const auto file = temp.getChildFile ("my.song.hxv");
    // The file has to exist on disk: the same path gives an empty name once the file is deleted
    // below.
    file.replaceWithText ("x");
    appState.currentFile = file.getFullPathName();
    EXPECT_EQ (panel->buildSessionContext().projectName, "my.song");
    file.deleteFile();
    EXPECT_EQ (panel->buildSessionContext().projectName, "") << "nor has one whose file is gone";
}

TEST_F (PromptPanelTest, AChangedTempoIsNamedWithItsOriginalOnlyWhenTheProjectHasContent)
{
    panel->setAttachSessionContext (true, false);

    struct Case
    {
        int original, now;
        bool content;
        int reference;
    };
    // A reference appears when there is content, the tempo differs and the original is usable. So
    // 90 to 120 gives 90 with content and 0 without, an original of 30 gives 0, and 120 to 120
    // gives 0.
    const Case cases[] = { { 90, 120, true, 90 }, { 90, 120, false, 0 }, { 30, 120, true, 0 }, { 120, 120, true, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.original) + " -> " + juce::String (c.now));
        appState.renderedBpm = c.original;
        appState.renderedContent = c.content;
        appState.setBpm (c.now);
        EXPECT_EQ (panel->buildSessionContext().referenceBpm, c.reference);
    }

    // The button warns of the change while attached.
    appState.renderedBpm = 90;
    appState.renderedContent = true;
    appState.setBpm (120);
    // Refreshed after the three values are in place, so the text is built from the finished state.
    panel->refreshContextButton();
    auto* button = contextButtonOf (*panel);
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->getButtonText().startsWith ("Context: 120 BPM (was 90)")) << button->getButtonText();
    EXPECT_TRUE (button->getTooltip().startsWith ("Tempo changed to 120 BPM (was 90 BPM).")) << button->getTooltip();
    EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), juce::Colour (0xffffcd38));

    panel->setAttachSessionContext (false, false);
    // The pointer found earlier is still in use, so the panel has to relabel this button and must
    // not replace it.
    EXPECT_EQ (button->getButtonText(), "Context: Detached (click to attach)");
    EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff212122));

    // A browser address the context already holds, blanks aside, changes nothing.
    panel->setAttachSessionContext (true, false);
    panel->setActiveBrowserUrl (" https://example.org ");
    EXPECT_TRUE (button->getButtonText().endsWith ("| Web")) << button->getButtonText();
    EXPECT_EQ (panel->buildSessionContext().activeBrowserUrl, "https://example.org");
}

TEST_F (PromptPanelTest, ResultCardsOfferTheRolesOfTheProjectsTracks)
{
    auto& project = appState.getProjectState();
    // The first three names give the roles Drums, Bass and Keys in track order; "Track 4" gives
    // none, so four tracks make three chips.
    const char* names[] = { "Kick", "808 Sub", "Rhodes", "Track 4" };

    for (int i = 0; i < 4; ++i)
        Project::Track (project.getMixerNode().getChild (i)).setName (names[i], nullptr);

    auto& card = panel->addAgentMessageCard ("Generation Complete", "done", {}, {}, false);
    panel->bindSectionPickerToCard (card, "lofi");

    juce::StringArray chips;

    for (auto* chip : card.getRoleChips())
        chips.add (chip->getButtonText());

    EXPECT_EQ (chips, juce::StringArray ({ "Drums", "Bass", "Keys" }));

    // A renamed track reaches the open card.
    Project::Track (project.getMixerNode().getChild (3)).setName ("Lead Vox", nullptr);
    panel->refreshStemRolesFromProject();
    // The three earlier chips plus one for "Lead Vox", on the card that was already open.
    EXPECT_EQ (card.getRoleChips().size(), 4);
}

TEST_F (PromptPanelTest, AThreadsFileOverrideReplacesTheHomeFoldersFile)
{
    const auto home = PromptPanel (appState, {}).getThreadsFile().getPath();
    EXPECT_TRUE (home.endsWith (".orvane/agent_threads.json")) << home;

    const auto other = temp.getChildFile ("elsewhere/threads.json").getFullPathName();
    // The override is shared by panels built after this point. It ranks between the two other
    // sources: a path given to the constructor beats it, and it beats the home folder.
    getAgentThreadsFileOverride() = other;
    EXPECT_EQ (PromptPanel (appState, {}).getThreadsFile().getPath(), other);
    EXPECT_EQ (PromptPanel (appState, "/given/path.json").getThreadsFile().getPath(), "/given/path.json") << "a path given wins";
    // Cleared so that later tests in the same process do not pick up this path. The checks above
    // use EXPECT, which carries on after a failure, so this still runs.
    getAgentThreadsFileOverride() = {};
}
