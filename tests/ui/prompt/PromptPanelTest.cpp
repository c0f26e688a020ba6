/*
 * Drives a whole panel through its controls and through appState, and checks what a user would see
 * and what the listener receives. The tests cover the composer, length and takes controls, layout
 * in both workspace modes, generated prompts and options, the status line, and saving of the chat.
 * Changes made with synchronous notification can be checked on the next line, whereas clicks and
 * some state changes are awaited with runUntil. The order of steps in a test therefore matters,
 * most of all where a generation starts, reports progress and ends.
 */
#include "ui/prompt/PromptPanelTestSupport.h"

#include "project/Identifiers.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/RegenerationCards.h"
#include "support/UserInput.h"

#include <thread>

using testsupport::PromptPanelTest;
using testsupport::runUntil;
using testsupport::UserInput;

TEST_F (PromptPanelTest, AQuickTagJoinsTheComposerTextWithOneBlankAndAComma)
{
    struct Case
    {
        const char* before;
        const char* after;
    };
    // A blank already at the end is not doubled, so "lofi " and "lofi" give the same text, and an
    // empty composer gets no leading blank.
    const Case cases[] = {
        { "", "warm analog," },
        { "lofi ", "lofi warm analog," },
        { "lofi", "lofi warm analog," },
    };

    panel->setWorkspaceMode (1); // the quick tags show in Builder mode

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before);
        panel->getComposerEditor().setText (c.before, juce::dontSendNotification);
        click (panel->getQuickTags().getButton (0));
        EXPECT_TRUE (runUntil ([&] { return panel->getComposerText() == juce::String (c.after); }))
            << panel->getComposerText();
    }

    // The plus sign belongs to the label and is not part of the text the tag inserts.
    EXPECT_EQ (panel->getQuickTags().getButton (0).getButtonText(), "+ warm analog");
}

TEST_F (PromptPanelTest, TakesAndBarsReachTheStateAndEachOther)
{
    // The synchronous notification runs the handlers before the call returns, so the state and the
    // slider can be checked at once.
    panel->getTakesControls().getBox().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (appState.getNumTakes(), 8);
    EXPECT_EQ (panel->getTakesControls().getSlider().getValue(), 8.0);

    // nothing selected changes nothing
    panel->getTakesControls().getBox().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (appState.getNumTakes(), 8);

    panel->getTakesControls().getSlider().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (appState.getNumTakes(), 3);
    EXPECT_EQ (panel->getTakesControls().getBox().getSelectedId(), 3);

    panel->getDurationControls().getSlider().setValue (32.0, juce::sendNotificationSync);
    EXPECT_EQ (appState.getBars(), 32);
    EXPECT_TRUE (panel->getOptions().isExplicitLength());
    // A length chosen in bars leaves the seconds at zero, while the preset id stored with the chat
    // is the bar count itself.
    EXPECT_EQ (panel->getOptions().getDurationSeconds(), 0.0);
    EXPECT_EQ ((int) appState.getProjectState().getAgentChat().getAgentChatNode().getProperty (Project::IDs::durationPresetId), 32);
    EXPECT_EQ (panel->getDurationControls().getBox().getSelectedId(), 32);

    // a length in minutes converts at the tempo, and follows a tempo change within 40..240
    appState.setBpm (120);
    // Id 1120 stands for 120 seconds. At 120 BPM that is 240 beats, or 60 bars of four.
    panel->getDurationControls().getBox().setSelectedId (1120, juce::sendNotificationSync);
    EXPECT_EQ (appState.getBars(), 60);
    appState.setBpm (90);
    // At 90 BPM the 120 seconds make 180 beats, exactly 45 bars, yet 44 is expected: the converted
    // count is rounded and not taken as it comes.
    EXPECT_EQ (appState.getBars(), 44);
    EXPECT_EQ (panel->getDurationControls().getSlider().getValue(), 44.0);
    appState.setBpm (250);
    // 250 lies outside the range, so the bars stay as the last usable tempo left them.
    EXPECT_EQ (appState.getBars(), 44);
}

TEST_F (PromptPanelTest, TheComposerKeepsItsHeightWithinItsLimits)
{
    UserInput::showOnDesktop (*panel);
    auto& composer = panel->getComposerEditor();
    auto& handle = panel->getResizeHandle();

    EXPECT_EQ (composer.getHeight(), 76);
    EXPECT_EQ (handle.getTooltip(), "Drag up/down to resize prompt box (double-click to reset)");

    // The drag limit is the panel height less 322; the layout allows up to 389 in two option rows.
    UserInput::drag (handle, { 0, -1000 });
    // Dragging up by 1000 asks for far more than fits and stops at 378. That is less than the
    // layout's own limit, so the stored height and the height on screen agree.
    EXPECT_EQ (panel->getComposerHeight(), 700 - 322);
    EXPECT_EQ (composer.getHeight(), 700 - 322);

    UserInput::drag (handle, { 0, 1000 });
    // The lower end of a drag. The next drag starts from here, so 30 pixels up give 54 + 30 = 84.
    EXPECT_EQ (panel->getComposerHeight(), 54);

    UserInput::drag (handle, { 0, -30 });
    EXPECT_EQ (panel->getComposerHeight(), 84);

    UserInput::doubleClick (handle);
    EXPECT_EQ (panel->getComposerHeight(), 76);

    panel->setComposerHeight (30);
    // A height set in code can be smaller than a drag allows; the layout then holds the composer
    // at 52, two pixels under the drag's minimum of 54.
    EXPECT_EQ (composer.getHeight(), 52);
    testsupport::writeSnapshot (*panel, "PromptPanel_360x700_chat");
}

TEST_F (PromptPanelTest, TheOptionsTakeTwoRowsWhenNarrowAndTheComposerLimitDropsBy28)
{
    // Far above what fits, so the measured height is the layout's limit. Widening the panel below
    // then shows how that limit moves without setting the height again.
    panel->setComposerHeight (2000);
    const int twoRowsHeight = panel->getComposerEditor().getHeight();
    // Different vertical positions mean the controls sit in two rows; equal ones, after widening,
    // mean one row.
    EXPECT_NE (panel->getDurationControls().getY(), panel->getExclude().getButton().getY());

    panel->setSize (560, 700);
    const int oneRowHeight = panel->getComposerEditor().getHeight();
    EXPECT_EQ (panel->getDurationControls().getY(), panel->getExclude().getButton().getY());
    EXPECT_EQ (panel->getDurationControls().getY(), panel->getTakesControls().getY());
    EXPECT_EQ (oneRowHeight - twoRowsHeight, 28);

    // Every control of the Chat mode lies inside the panel.
    for (auto* c : panel->getChildren())
    {
        if (c->isVisible())
        {
            EXPECT_TRUE (panel->getLocalBounds().contains (c->getBounds())) << c->getBounds().toString();
        }
    }
}

TEST_F (PromptPanelTest, CollapsedShowsOnlyTheChevronAndAClickExpands)
{
    panel->setSize (36, 700);
    UserInput::showOnDesktop (*panel);
    panel->setSidebarCollapsed (true);
    panel->setSidebarCollapsed (true);

    // The second call with the same value must not notify again, so two calls leave one entry.
    EXPECT_EQ (recorder.toggles, juce::Array<bool> (true));
    EXPECT_EQ (visibleChildren(), juce::StringArray ("CollapseSidebar"));
    // Centred in the 36 pixel strip: 3 on the left, 30 for the button, 3 on the right.
    EXPECT_EQ (panel->getCollapseButton().getBounds(), juce::Rectangle<int> (3, 6, 30, 28));
    EXPECT_TRUE (panel->getCollapseButton().pointsRight());
    EXPECT_EQ (panel->getCollapseButton().getTooltip(), "Expand Agent sidebar");
    testsupport::writeSnapshot (*panel, "PromptPanel_collapsed");

    // "ORVANE AGENT" reads upwards in the middle of the strip.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    int textPixels = 0;

    // The box is 16 by 160 pixels around the middle of the strip at 18, 350 or so. Counting bright
    // pixels against a low threshold keeps the check independent of the exact shape of the
    // letters.
    for (int y = 280; y < 440; ++y)
        for (int x = 10; x < 26; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++textPixels;

    EXPECT_GT (textPixels, 40);

    // This point lies well below the chevron, which ends at y 34, so the strip itself has to react
    // to the click.
    UserInput::click (*panel, { 18, 400 });
    EXPECT_FALSE (panel->isSidebarCollapsed());
    EXPECT_FALSE (panel->getCollapseButton().pointsRight());
    EXPECT_EQ (recorder.toggles, juce::Array<bool> (true, false));
}

TEST_F (PromptPanelTest, BuilderShowsTheFormWithFourQuickTags)
{
    panel->setWorkspaceMode (1);

    // Eight buttons exist in both modes; in Builder the first four show and the rest stay hidden.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panel->getQuickTags().getButton (i).isVisible(), i < 4) << i;

    EXPECT_TRUE (panel->getDurationControls().getSlider().isVisible());
    EXPECT_TRUE (panel->getExclude().getEditor().isVisible());
    EXPECT_FALSE (panel->getChatCards().getViewport().isVisible());
    // The slider stands in for the box in this mode, so exactly one of the two length controls is
    // visible.
    EXPECT_FALSE (panel->getDurationControls().getBox().isVisible());
    testsupport::writeSnapshot (*panel, "PromptPanel_360x700_builder");

    // Return in the composer generates straight away in Builder mode.
    panel->getComposerEditor().setText ("dark techno", juce::dontSendNotification);
    // The handler is called directly and not through a key event, so the prompt can be checked
    // without waiting.
    panel->getComposerEditor().onReturnKey();
    EXPECT_EQ (recorder.prompts, juce::StringArray ("dark techno"));

    // A prompt from elsewhere (a card's Generate) shows in the composer, which Builder keeps; no chat card.
    const int cards = panel->getChatCards().size();
    panel->generateFromPrompt ("  warm house  ");
    EXPECT_EQ (recorder.prompts[1], "warm house");
    EXPECT_EQ (panel->getComposerText(), "warm house");
    EXPECT_EQ (panel->getChatCards().size(), cards);
}

TEST_F (PromptPanelTest, ChatCardsStackInTheViewport)
{
    // A 100 pixel viewport still lays cards out 156 wide on content 160 wide.
    panel->setSize (116, 700);
    ASSERT_EQ (panel->getChatCards().getViewport().getWidth(), 100);
    ASSERT_GE (panel->getChatCards().size(), 1);
    EXPECT_EQ (panel->getChatCards().get (0)->getWidth(), 156);
    EXPECT_EQ (panel->getChatCards().getContent().getWidth(), 160);

    panel->setSize (360, 700);

    // Enough cards to overflow the viewport, since the scroll checks below mean nothing if the
    // content fits.
    for (int i = 0; i < 12; ++i)
        panel->addAgentMessageCard ("Note " + juce::String (i), "A line of text", {}, {}, false);

    auto& viewport = panel->getChatCards().getViewport();
    const int h = viewport.getHeight();
    // The content height less the view height is the furthest scroll position, so the newest card
    // is in view after adding.
    EXPECT_EQ (viewport.getViewPositionY(), panel->getChatCards().getContent().getHeight() - h);

    // A card above the view scrolls into view 4 pixels under the top; one below, 6 above the bottom.
    auto* first = panel->getChatCards().get (1);
    panel->getChatCards().layout (false, first);
    EXPECT_EQ (viewport.getViewPositionY(), first->getY() - 4);

    auto* last = panel->getChatCards().getLast();
    panel->getChatCards().layout (false, last);
    // Six pixels under the last card may lie beyond the end of the content, where the viewport
    // cannot scroll. The smaller of the two positions is then the right one.
    EXPECT_EQ (viewport.getViewPositionY(), juce::jmin (last->getBottom() - h + 6,
                                                        panel->getChatCards().getContent().getHeight() - h));
}

TEST_F (PromptPanelTest, ACardThatGrowsPushesTheCardsBelowItDown)
{
    panel->setSize (360, 700);
    auto& note = panel->addAgentMessageCard ("Note", "One line", {}, {}, false);
    auto& reply = panel->addUserMessageCard ("And a reply", false);
    ASSERT_GE (reply.getY(), note.getBottom());
    const int before = note.getHeight();

    // No layout call follows in the test, so the change of text alone has to make the list place
    // its cards again.
    note.appendBodyLines ("\nA second line\nA third line\nA fourth line");

    EXPECT_GT (note.getHeight(), before) << "the card was laid out again at its new height";
    EXPECT_GE (reply.getY(), note.getBottom() + 4) << "the card below moved down";
    testsupport::writeSnapshot (*panel, "prompt_panel_card_grew");
}

TEST_F (PromptPanelTest, TheOptionsHoldExactlyTheFourKeysUntilALengthIsResolved)
{
    auto options = panel->getOptions().buildGenerationOptions();
    // The property set keeps the order of insertion, so reading names by index checks the order of
    // the keys as well as their presence.
    const auto& properties = options.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 4);
    EXPECT_EQ (properties.getName (0).toString(), "explicit_duration");
    EXPECT_EQ (properties.getName (1).toString(), "vocal_pocket");
    EXPECT_EQ (properties.getName (2).toString(), "planner_provider");
    EXPECT_EQ (properties.getName (3).toString(), "planner_provider_label");
    EXPECT_FALSE ((bool) options["explicit_duration"]);
    EXPECT_FALSE ((bool) options["vocal_pocket"]);
    EXPECT_EQ (options["planner_provider"].toString(), "orvane_local");
    EXPECT_EQ (options["planner_provider_label"].toString(), "Orvane Local");

    // A timed length resolved by Generate travels first, explicitly.
    panel->getDurationControls().getBox().setSelectedId (1120, juce::sendNotificationSync);
    // The name given here is mapped to another id and label, which the options must carry:
    // "claude" and "Claude ACP".
    panel->selectProvider ("CLAUDE_SDK");
    panel->generateFromPrompt ("lofi");
    options = panel->getOptions().buildGenerationOptions();
    // Read from the new object, because the reference taken above belongs to the one that options
    // held before the assignment.
    EXPECT_EQ (options.getDynamicObject()->getProperties().getName (0).toString(), "duration_seconds");
    EXPECT_EQ ((double) options["duration_seconds"], 120.0);
    EXPECT_TRUE ((bool) options["explicit_duration"]);
    EXPECT_EQ (options["planner_provider"].toString(), "claude");
    EXPECT_EQ (options["planner_provider_label"].toString(), "Claude ACP");
}

TEST_F (PromptPanelTest, TheAutoPromptIsBuiltFromWhatWasChosen)
{
    struct Case
    {
        const char* name;
        const char* composer;
        int preset;
        const char* genreId;
        const char* genreLabel;
        int genreBpm;
        const char* stateGenre;
        int stateBpm;
        bool vocalPocket;
        const char* expected;
    };
    // Typed text beats all other parts once trimmed. Otherwise the prompt joins length, genre and
    // tempo: preset 1120 reads "2 minute", 16 reads "16 bar" and 1000 adds no length. A genre
    // label is preferred to its id, and the genre's own tempo to the state's, so 90 wins over 120.
    // A state tempo of 0 or 250 falls back to 110.
    const Case cases[] = {
        { "nothing chosen", "", 1000, "", "", 0, "", 0, false, "instrumental track at 110 BPM" },
        { "everything", "", 1120, "lo_fi", "Lo Fi", 90, "", 120, true, "2 minute Lo Fi track at 90 BPM with vocal pocket" },
        { "typed text wins", "  dark techno  ", 1120, "", "", 0, "", 120, false, "dark techno" },
        { "blanks only", "   ", 1000, "", "", 0, "", 96, false, "instrumental track at 96 BPM" },
        { "bars", "", 16, "trap", "", 0, "", 140, false, "16 bar trap track at 140 BPM" },
        { "one minute", "", 1060, "", "", 0, "", 120, false, "1 minute instrumental track at 120 BPM" },
        { "auto falls to the state's genre", "", 1000, "AUTO", "", 0, "west_coast_rnb", 100, false,
          "West Coast R&B track at 100 BPM" },
        { "the state's auto is no genre", "", 1000, "", "", 0, "auto", 100, false, "instrumental track at 100 BPM" },
        { "tempo out of range", "", 1000, "", "", 0, "", 250, false, "instrumental track at 110 BPM" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows share one panel, so each sets every input again; a value left from the row
        // before would leak into the next prompt.
        appState.setBpm (c.stateBpm);
        appState.setGenre (c.stateGenre);
        panel->getComposerEditor().setText (c.composer, juce::dontSendNotification);
        panel->getDurationControls().getBox().setSelectedId (c.preset, juce::sendNotificationSync);
        panel->getOptions().setGenreContext (c.genreId, c.genreLabel, c.genreBpm);
        panel->getOptions().setVocalPocket (c.vocalPocket);
        EXPECT_EQ (panel->getOptions().composeAutoPrompt(), juce::String (c.expected));
    }
}

TEST_F (PromptPanelTest, GenerateSendsThePromptWithItsExclusionsAndShowsItInTheChat)
{
    panel->getComposerEditor().setText ("  lofi chill  ", juce::dontSendNotification);
    panel->getExclude().getEditor().setText (" 808 ", juce::dontSendNotification);
    EXPECT_EQ (panel->getPromptWithNegative(), "lofi chill negative prompt: 808");

    UserInput::showOnDesktop (*panel);
    UserInput::click (panel->getGenerateButton());
    EXPECT_EQ (recorder.prompts, juce::StringArray ("lofi chill negative prompt: 808"));
    EXPECT_EQ (appState.getPrompt(), "") << "the project takes the prompt with its song";
    EXPECT_TRUE (panel->getComposerText().isEmpty());

    const auto* card = panel->getChatCards().getLast();
    EXPECT_EQ (card->getRole(), 0);
    // The card shows the prompt alone, although the exclusions went out with it.
    EXPECT_EQ (card->getBodyText(), "Generate: lofi chill");

    // A blank composer, or a running generation, sends nothing.
    UserInput::click (panel->getGenerateButton());
    appState.setGenerating (true);
    // The panel has to have taken in the running state before the next call, or that call would
    // test an idle panel.
    ASSERT_TRUE (runUntil ([this] { return panel->getCancelButton().isVisible(); }));
    panel->generateFromPrompt ("another");
    // One count covers both refusals, as either would have added a second prompt.
    EXPECT_EQ (recorder.prompts.size(), 1);
}

TEST_F (PromptPanelTest, TheStatusLineShowsWhatAUserReads)
{
    // Eleven characters repeated twenty times and cut to 200, so the text is too long and has line
    // breaks. The shown detail keeps 64 characters, the three dots among them.
    const auto detail = juce::String::repeatedString ("abcdefghij\n", 20).substring (0, 200);
    panel->setStatus ("Generating", detail);
    EXPECT_EQ (panel->getStatusText(), "Status: Generating");
    EXPECT_EQ (panel->getStatusDetail().length(), 64);
    EXPECT_TRUE (panel->getStatusDetail().endsWith ("..."));
    EXPECT_FALSE (panel->getStatusDetail().containsChar ('\n'));

    struct Case
    {
        const char* status;
        juce::uint32 colour;
    };
    // Case does not matter but the whole word does: "READY" is green and "error" red, while
    // "Errors" gets the neutral colour.
    const Case cases[] = { { "error", 0xfff44336 }, { "Error", 0xfff44336 }, { "Complete", 0xff4caf50 },
                           { "READY", 0xff4caf50 }, { "Saved", 0xff4caf50 }, { "Working", 0xffa6a6b2 },
                           { "Errors", 0xffa6a6b2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        panel->setStatus (c.status, {});
        EXPECT_EQ (panel->getStatusColour(), juce::Colour (c.colour));
        // An empty detail is shown as a single blank.
        EXPECT_EQ (panel->getStatusDetail(), " ");
    }

    // From another thread the status arrives through the message loop.
    std::thread worker ([p = panel.get()] { p->setStatus ("Saved", "from a worker"); });
    // The message loop does not run during the join, so the call on the worker must post its
    // change and return. If it waited for this thread, both would hang. The text arrives once
    // runUntil lets the loop go on.
    worker.join();
    EXPECT_TRUE (testsupport::runUntil ([&] { return panel->getStatusDetail() == "from a worker"; }));
}

TEST_F (PromptPanelTest, TheStatusFollowsAGeneration)
{
    appState.sendBackendConnectionChanged (true);
    EXPECT_EQ (panel->getStatusText(), "Status: Ready");
    EXPECT_EQ (panel->getStatusDetail(), "Connected to backend");

    panel->getComposerEditor().setText ("lofi", juce::dontSendNotification);
    panel->generateFromPrompt ({});
    // The panel has only asked for a generation; the test now plays the part that marks it as
    // running.
    appState.setGenerating (true);
    EXPECT_TRUE (runUntil ([this] { return panel->getStatusText() == "Status: Generating"; }));
    EXPECT_EQ (panel->getStatusDetail(), "Waiting for backend...");
    EXPECT_FALSE (panel->getGenerateButton().isVisible());
    EXPECT_TRUE (panel->getCancelButton().isVisible());
    EXPECT_FALSE (panel->getComposerEditor().isEnabled());
    // The composer is locked while a generation runs, but the number of takes can still be
    // changed.
    EXPECT_TRUE (panel->getTakesControls().getSlider().isEnabled());

    struct Step
    {
        const char* stage;
        float fraction;
        const char* message;
        const char* status;
        const char* detail;
    };
    // An empty stage gives the opening text. The fraction is cut and not rounded, so 0.426 shows
    // as 42%; a fraction of zero shows no percentage, and an empty message leaves out the dash.
    const Step steps[] = {
        { "", 0.0f, "", "Status: Active", "Generation started" },
        { "rendering", 0.426f, "mixing", "Status: Generating", "rendering (42%) - mixing" },
        { "planning", 0.0f, "", "Status: Generating", "planning" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.detail);
        appState.sendProgressChanged ({ s.stage, s.fraction, s.message });
        EXPECT_EQ (panel->getStatusText(), s.status);
        EXPECT_EQ (panel->getStatusDetail(), s.detail);
    }

    // The link dropping meanwhile changes the button, not the status.
    appState.sendBackendConnectionChanged (false);
    EXPECT_EQ (panel->getGenerateButton().getButtonText(), "Generate (Offline)");
    EXPECT_EQ (panel->getStatusDetail(), "planning");

    const auto song = temp.getChildFile ("out/song.mid");
    // The file has to exist for its name to be shown; the missing one at the end gets the general
    // text.
    song.create();
    const int cardsBefore = panel->getChatCards().size();
    appState.markGenerationCompleted (song.getFullPathName());
    // Completion comes first and the running state ends after it, and the status must still settle
    // on Complete.
    appState.setGenerating (false);
    EXPECT_TRUE (runUntil ([this] { return panel->getStatusText() == "Status: Complete"; })) << panel->getStatusText();
    EXPECT_EQ (panel->getStatusDetail(), "Saved: song.mid");
    EXPECT_TRUE (panel->getComposerEditor().isEnabled());
    EXPECT_TRUE (panel->getGenerateButton().isVisible());
    EXPECT_FALSE (panel->getCancelButton().isVisible());

    // Two changes reached the panel, the completion and the end of the run, but one card is
    // allowed.
    ASSERT_EQ (panel->getChatCards().size(), cardsBefore + 1);
    const auto* card = panel->getChatCards().get (cardsBefore);
    EXPECT_EQ (card->getHeaderText(), "Generation Complete (Orvane Music Engine)");
    EXPECT_EQ (card->getBodyText(), "Saved: song.mid\nType a follow-up to refine, or generate another variation.");
    ASSERT_EQ (card->getActionButtons().size(), 2);
    EXPECT_EQ (card->getActionButtons()[0]->getButtonText(), "New Variation");
    EXPECT_EQ (card->getActionButtons()[1]->getButtonText(), "Use in Composer");

    // A missing file still ends the generation.
    appState.markGenerationCompleted (temp.getChildFile ("gone.mid").getFullPathName());
    EXPECT_TRUE (runUntil ([this] { return panel->getStatusDetail() == "Generation finished"; })) << panel->getStatusDetail();
}

TEST_F (PromptPanelTest, ARegenerationCardOffersRevertAndACancelShowsTheError)
{
    bool reverted = false;
    panel->getRegenerationCards().onRevertRegeneration = [&reverted] { reverted = true; };
    // Given before the completion, since it is what turns the next finished generation into a
    // regeneration card with its single Revert button.
    panel->getRegenerationCards().setRegenerationNotice ({}, {}, true);
    appState.markGenerationCompleted ({});
    ASSERT_TRUE (runUntil ([this] {
        // The size is checked first, so the last card is not asked for while the list is empty.
        return panel->getChatCards().size() > 0
               && panel->getChatCards().getLast()->getHeaderText() == "Section Regenerated";
    }));

    const auto* card = panel->getChatCards().getLast();
    EXPECT_EQ (card->getHeaderText(), "Section Regenerated");
    EXPECT_EQ (card->getBodyText(), "Generation finished");
    EXPECT_EQ (panel->getStatusText(), "Status: Regenerated");
    ASSERT_EQ (card->getActionButtons().size(), 1);
    ASSERT_NE (card->getRevertButton(), nullptr);
    click (*card->getRevertButton());
    EXPECT_TRUE (runUntil ([&] { return reverted; }));
    EXPECT_EQ (card->getRevertButton()->getButtonText(), "Reverted");

    appState.setGenerating (true);
    ASSERT_TRUE (runUntil ([this] { return panel->getStatusText() == "Status: Generating"; }));
    appState.sendGenerationFailed ("Cancelled by user");
    EXPECT_EQ (panel->getStatusText(), "Status: Error");
    EXPECT_EQ (panel->getStatusDetail(), "Cancelled by user");
    EXPECT_EQ (panel->getStatusColour(), juce::Colour (0xfff44336));
    // The running state was not switched off by the test, so the failure alone has to unlock the
    // composer.
    EXPECT_TRUE (panel->getComposerEditor().isEnabled());

    // A failure without a reason still gives the user a text to read.
    appState.sendGenerationFailed ({});
    EXPECT_EQ (panel->getStatusDetail(), "Generation failed or cancelled");
}

TEST_F (PromptPanelTest, TheThreadsFileIsWrittenOnlyWhenTheChatHoldsSomething)
{
    // one empty, clean thread
    panel.reset();
    EXPECT_FALSE (threadsFile().exists());

    makePanel();
    panel->addUserMessageCard ("make it darker", true);
    // The file is there while the panel still lives, so the message was saved without waiting for
    // the destructor.
    ASSERT_TRUE (threadsFile().existsAsFile());

    // the destructor writes a changed chat again
    threadsFile().deleteFile();
    panel.reset();
    EXPECT_TRUE (threadsFile().existsAsFile());

    // a fresh project reads it back when it has no thread of its own
    AppState fresh (temp.getChildFile ("fresh.xml"));
    // Takes away the threads the new project starts with; the file is consulted when the project
    // has none.
    fresh.getProjectState().getAgentChat().getAgentChatNode().removeAllChildren (nullptr);
    PromptPanel reader (fresh, threadsFile().getFullPathName());
    bool found = false;

    // The saved message may stand among other cards, so its place is not assumed.
    for (int i = 0; i < reader.getChatCards().size(); ++i)
        found = found || reader.getChatCards().get (i)->getBodyText() == "make it darker";

    EXPECT_TRUE (found);

    // after the project changed, nothing is written at destruction
    makePanel();
    // With the file gone, its absence after the reset shows that the destructor did not write. The
    // reader above is still alive at that point, so its own destruction cannot affect the check.
    threadsFile().deleteFile();
    appState.sendProjectCleared();
    panel.reset();
    EXPECT_FALSE (threadsFile().exists());
}
