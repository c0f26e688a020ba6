/*
 * Builds the prompt sidebar, wires its controls and turns clicks, Return and dropped files into an
 * agent turn, a generation request or a call to the panel's listeners. The constructor joins the
 * helper objects through callbacks that capture the panel, then loads the saved threads before it
 * listens to the application state. Typed text takes one of two routes: the Return key follows the
 * workspace mode, while the Generate button goes to generation in either mode. The provider,
 * agency mode and context setters update a member and its control without a notification, so the
 * control's own handler does not run again. What should outlast the session goes into the
 * project's agent chat first and is then saved through the threads file. The panel must be used on
 * the message thread, and callbacks that may outlive it hold a SafePointer.
 */
#include "ui/prompt/PromptPanel.h"

#include "project/AgentChatRecords.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/Palette.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/prompt/ChatCardLabels.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/GenrePackProposals.h"
#include "ui/prompt/PromptPanelControls.h"
#include "ui/prompt/RegenerationCards.h"
#include "util/ThreadChecks.h"

// Construction, the controls and what their clicks do, the agent header and destruction.

namespace
{
const juce::Identifier fontSizeProperty{ "fontSize" };

// One built-in provider: the id that is stored and compared, and the name the box shows.
struct ProviderEntry
{
    const char* id;
    const char* label;
};

// The order matters: it becomes the order of the provider box, whose first item is selected at
// start without a notification. That matches the initial values of providerId and providerLabel
// only while "orvane_local" stays first.
const ProviderEntry defaultProviders[] = { { "orvane_local", "Orvane Local" }, { "antigravity_cli", "Antigravity ACP" },
                                           { "claude_sdk", "Claude ACP" },     { "openai_codex", "Codex ACP" },
                                           { "gemini_cli", "Gemini ACP" },     { "copilot_cli", "Copilot ACP" } };

// A call without a tooltip sets an empty one, so it also clears whatever tooltip the button had.
void styleButton (juce::TextButton& button, juce::uint32 face, const juce::String& tooltip = {})
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::primaryText));
    button.setTooltip (tooltip);
}

void styleLabel (juce::Label& label, const juce::String& text, float size, bool bold, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (size, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
}

} // namespace

// Members are built in the order of their declaration in the class, not of this list. threadsFile
// comes before durationControls and options, yet its callbacks read both, so they may run only
// once construction is past those members. The links of options refer to the composer and the
// duration controls, which therefore have to stay declared before options.
PromptPanel::PromptPanel (AppState& state, const juce::String& threadsFilePath)
    : appState (state)
    , collapseButton (std::make_unique<CollapseChevronButton>())
    , threadsFile (
          threadsFilePath,
          AgentThreadsFile::Links{
              appState,
              [this] { return activeThreadId; },
              [this]
              { return std::make_pair (durationControls.getPresetId(), options.getDurationSeconds()); },
              [this] (bool restore)
              {
                  // The panel's copy of the active thread id is refreshed even when no restore is
                  // asked for, and before the restore, so that both work on the thread the project
                  // now names.
                  activeThreadId = appState.getProjectState().getAgentChat().getStoredActiveAgentThreadId();

                  if (restore)
                      restoreAgentChatState();
              },
              [this] (const juce::String& status, const juce::String& detail) { setStatus (status, detail); },
              [this] (const juce::String& text) { keepNotice (text); } })
    , chatCards (std::make_unique<ChatCards>())
    , resizeHandle (std::make_unique<ComposerResizeHandle>())
    , options (PromptOptions::Links{
          appState,
          composerEditor,
          durationControls,
          [this] { return activeThreadId; },
          [this] { threadsFile.markChangedAndSave(); },
          [this] { return std::make_pair (getPlannerProviderFamily(), getPlannerProviderLabel()); },
          [this] { resized(); } })
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Fills the two tables that createHeader reads, so it has to come first. Ids keep their
    // spelling and order, while labels are keyed by the lower-case id, as every lookup here lowers
    // its key too.
    for (const auto& entry : defaultProviders)
    {
        providerIds.add (entry.id);
        providerLabels[juce::String (entry.id).toLowerCase().toStdString()] = entry.label;
    }

    createHeader();

    agentSettings = std::make_unique<AgentSettingsHost> (AgentSettingsHost::Links{
        appState, rpcClient, listeners, updates, *this,
        [this] (const juce::String& status, const juce::String& detail) { setStatus (status, detail); } });

    // A proposal card is created only when the helper asks for one, and the chat viewport is laid
    // out by a separate callback, so the helper can fill the card before it is measured.
    proposals = std::make_unique<GenrePackProposals> (GenrePackProposals::Links{
        rpcClient,
        [this]() -> ChatMessageCard& { return chatCards->add (new ChatMessageCard (4, {}, {}, {}, {}, {}, {})); },
        [this] (bool scrollToBottom) { chatCards->layout (scrollToBottom, nullptr); },
        [this] (const juce::String& title, const juce::String& detail, bool packsChanged)
        {
            setStatus (title, detail);

            // The callback is a plain std::function the owner may leave unset, and calling an
            // empty one throws.
            if (packsChanged && onGenrePacksChanged)
                onGenrePacksChanged();
        },
        [this] (const juce::String& method, const juce::String& id, const juce::String& genre)
        { listeners.call ([&] (Listener& l) { l.genrePackProposalResolved (method, id, genre); }); } });

    regenerationCards = std::make_unique<RegenerationCards> (RegenerationCards::Links{
        appState,
        [this]
        {
            // With no active thread the project's own is adopted and kept in the panel, so a card
            // is stored under the same thread that later messages use.
            if (activeThreadId.isEmpty())
                activeThreadId = appState.getProjectState().getAgentChat().getActiveAgentThreadId();

            return activeThreadId;
        },
        [this] { threadsFile.markChangedAndSave(); },
        [this] { chatCards->layout (false, nullptr); } });

    addAndMakeVisible (chatCards->getViewport());

    resizeHandle->onDragStart = [this] { composerDragStartHeight = composerHeight; };
    // The offset counts from the height at the start of the drag, not from the last step, so
    // rounding or clamping on the way does not add up.
    resizeHandle->onDrag = [this] (int upward)
    {
        // Keeps room for the rest of the panel: 322 pixels, and 32 more while the exclude field is
        // open. A panel 700 high allows 378, or 346 with the field open; one 400 high would give
        // 78 and gets 96. From a start of 76, an upward drag of 50 gives 126.
        const int limit = juce::jmax (96, getHeight() - 322 - (exclude.isOpen() ? 32 : 0));
        const int height = juce::jlimit (54, juce::jmax (54, limit), composerDragStartHeight + upward);

        // Many drag events leave the clamped height as it was; these skip the layout.
        if (height != composerHeight)
        {
            composerHeight = height;
            resized();
        }
    };
    // 76 is also the initial value of composerHeight, so a double click returns to the starting
    // size.
    resizeHandle->onDoubleClick = [this] { setComposerHeight (76); };
    addAndMakeVisible (*resizeHandle);

    createComposer();
    createOptions();
    createActions();

    statusLine.addTo (*this);

    workspaceMode = 0;
    workspaceModeBox.setSelectedId (1, juce::dontSendNotification);
    resized();
    repaint();

    // Read directly because the panel is not yet a listener and would miss a connection that was
    // made earlier.
    backendConnected = appState.backendConnected;
    rpcClient.networkEnabled = backendConnected;

    // The file holds the conversations of the last session; it replaces those of the project open now.
    keepNotice (historyMenu.getStore().getLoadProblem());
    threadsFile.loadFile();

    // The restore needs the threads just loaded. The panel registers with the state only after it,
    // so state callbacks meet a finished panel with its chat in place.
    restoreAgentChatState();
    appState.addListener (this);

    // There is no application object when the panel is created outside a JUCE application, and
    // then no update check is started.
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        updates.startSilentUpdateCheck();
}

// The order counts: state callbacks stop first, then the settings dialog goes, then the threads
// are saved. The save belongs in this body and not in the destructor of threadsFile, because its
// callbacks read options and durationControls, which are declared later and so are destroyed
// earlier.
PromptPanel::~PromptPanel()
{
    appState.removeListener (this);
    closeAgentSettings();

    threadsFile.saveOnClose();
}

// Hands a notice to the owner, or queues it while there is no callback. The owner can set
// onNoticeToKeep only after the constructor returns, so notices raised while the files load end up
// in the queue and must be fetched with takePendingNotices.
void PromptPanel::keepNotice (const juce::String& text)
{
    if (text.isEmpty())
        return;

    if (onNoticeToKeep != nullptr)
        onNoticeToKeep (text);
    else
        pendingNotices.add (text);
}

// Empties the queue as it returns it, so each queued notice is handed out once.
juce::StringArray PromptPanel::takePendingNotices()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto notices = pendingNotices;
    pendingNotices.clear();
    return notices;
}

void PromptPanel::openAgentSettings (bool showFirstTab)
{
    agentSettings->open (showFirstTab);
}

void PromptPanel::closeAgentSettings()
{
    agentSettings->close();
}

AgentSettingsDialogWindow* PromptPanel::getAgentSettingsDialog() const noexcept
{
    return agentSettings->getDialog();
}

// Null when no settings are open, and also before the constructor has made agentSettings: updates
// is a member built earlier and holds a callback that comes here.
AgentSettingsContent* PromptPanel::openSettingsContent() const
{
    return agentSettings != nullptr ? agentSettings->getOpenContent() : nullptr;
}

//==============================================================================
void PromptPanel::createHeader()
{
    workspaceModeBox.addItem ("Chat", 1);
    workspaceModeBox.addItem ("Builder", 2);
    workspaceModeBox.setSelectedId (1, juce::dontSendNotification);
    workspaceModeBox.setTooltip ("Switch workspace mode (Chat Agent / Prompt Builder - extensible for Slice 3 Browser tab)");
    // Box ids start at 1 because JUCE uses 0 for "nothing selected", while modes start at 0. Id 2
    // is Builder (mode 1) and any other id is Chat (mode 0).
    workspaceModeBox.onChange = [this] { setWorkspaceMode (workspaceModeBox.getSelectedId() == 2 ? 1 : 0); };

    // Items are added in the order of providerIds, so an item's index in the box is also its index
    // in that list; getSelectedProviderId and selectProvider rely on this.
    for (int i = 0; i < providerIds.size(); ++i)
        providerBox.addItem (providerLabels[providerIds[i].toLowerCase().toStdString()], i + 1);

    providerBox.setSelectedId (1, juce::dontSendNotification);
    providerBox.setTooltip (
        "Select Producer Agent provider (Orvane Local offline or Universal ACP CLI reusing subscription login)");
    providerBox.onChange = [this] { onProviderChanged(); };

    agencyModeBox.addItem ("Ask", 1);
    agencyModeBox.addItem ("1-Click", 2);
    agencyModeBox.addItem ("Auto", 3);
    agencyModeBox.setSelectedId (2, juce::dontSendNotification);
    agencyModeBox.setTooltip (
        "Agency Mode: Ask (always confirm) | 1-Click (default action cards) | Auto (undoable autopilot)");
    agencyModeBox.onChange = [this]
    {
        // Ids 1 and 3 are the modes of the same number; anything else, including 0 for no
        // selection, becomes 2. A choice made by the user is persisted.
        const int id = agencyModeBox.getSelectedId();
        setAgencyMode (id == 1 ? 1 : id == 3 ? 3 : 2, true);
    };

    styleButton (threadsButton, Palette::trackBackground,
                 "Switch or create conversation threads (auto-saved locally & inside .hxv projects)");
    styleButton (settingsButton, Palette::trackBackground,
                 "Agent settings: providers and sign-in, neural stems, skills, tools, usage and privacy, memory");
    settingsButton.onClick = [this] { openAgentSettings (false); };
    threadsButton.onClick = [this] { showThreadsMenu(); };

    collapseButton->setName ("CollapseSidebar");
    collapseButton->setTooltip ("Collapse / expand Agent sidebar");
    collapseButton->onClick = [this] { setSidebarCollapsed (! sidebarCollapsed); };

    styleButton (contextButton, Palette::trackBackground);
    // The button flips its own state before onClick runs, so the handler reads the new state and
    // passes it on rather than inverting it.
    contextButton.setClickingTogglesState (true);
    // Set without a notification, so the starting state is not written to the project as if the
    // user had chosen it.
    contextButton.setToggleState (true, juce::dontSendNotification);
    contextButton.onClick = [this] { setAttachSessionContext (contextButton.getToggleState(), true); };
    refreshContextButton();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &workspaceModeBox, &providerBox,
                                                                        &agencyModeBox, &threadsButton,
                                                                        &settingsButton, collapseButton.get(),
                                                                        &contextButton })
        addAndMakeVisible (c);
}

void PromptPanel::createComposer()
{
    quickTags.addTo (*this);

    styleLabel (promptLabel, "Prompt", 13.0f, true, Palette::primaryText);
    addAndMakeVisible (promptLabel);

    composerEditor.setMultiLine (true, true);
    // Return has to be kept from inserting a line break, since the editor calls onReturnKey only
    // in that case. Long text still wraps, as the editor is multi-line with word wrap.
    composerEditor.setReturnKeyStartsNewLine (false);
    composerEditor.setScrollbarsShown (true);
    composerEditor.setFont (juce::Font (13.5f));
    composerEditor.setTextToShowWhenEmpty ("Describe your track or ask the Producer Agent...",
                                           juce::Colour (Palette::secondaryText));
    composerEditor.onReturnKey = [this] { submitFromComposer(); };
    addAndMakeVisible (composerEditor);

    exclude.addTo (*this);
}

void PromptPanel::createOptions()
{
    // A preset picked by hand is stored with the active thread, hence the true. The controls only
    // report picks; options decides the length and keeps the controls in step.
    durationControls.onPresetPicked = [this] (int presetId) { options.applyDurationPreset (presetId, true); };
    durationControls.onBarsPicked = [this] (int bars) { options.barsChosen (bars); };
    addAndMakeVisible (durationControls);
    addAndMakeVisible (takesControls);
}

void PromptPanel::createActions()
{
    styleButton (askButton, Palette::trackBackground,
                 "Send to Producer Agent for orchestration advice, prompt refinement, or draft creation (Enter)");
    // One button both sends and stops: while the running turn can be cancelled a click cancels it,
    // otherwise it sends the composer's text.
    askButton.onClick = [this]
    {
        if (agentTurn.canCancel())
            cancelAgentTurn();
        else
            sendAgentMessage();
    };

    styleButton (generateButton, Palette::accent);
    generateButton.onClick = [this] { submitToGeneration(); };
    styleButton (cancelButton, Palette::error);
    // Only passes the wish on. The panel changes nothing here and learns the outcome through its
    // state callbacks.
    cancelButton.onClick = [this] { listeners.call ([] (Listener& l) { l.cancelRequested(); }); };

    styleButton (analyzeButton, Palette::trackBackground,
                 "Analyze a reference audio file or URL to extract BPM, key, and prompt hints");
    analyzeButton.onClick = [this] { showAnalyzeMenu(); };
    styleButton (historyButton, Palette::trackBackground, "Show recent prompts (favorites and history)");
    historyButton.onClick = [this] { historyMenu.show(); };

    for (auto* b : { &askButton, &generateButton, &cancelButton, &analyzeButton, &historyButton })
        addAndMakeVisible (*b);

    cancelButton.setVisible (false);
    updateAgentSendButton();
}

//==============================================================================
void PromptPanel::sayWhatToType()
{
    // The hint stays short enough for the line beside the status.
    setStatus ("Type a song idea first", "e.g. \"funk groove 100 bpm\"");
    composerEditor.grabKeyboardFocus();
}

void PromptPanel::sayWhatToAsk()
{
    setStatus ("Type a request first", "e.g. \"set the tempo to 96\"");
    composerEditor.grabKeyboardFocus();
}

// The Return key's route. A running generation blocks it in Chat mode as well. Text of spaces
// alone counts as empty and gets a hint that fits the mode, so nothing is sent.
void PromptPanel::submitFromComposer()
{
    if (generating)
        return;

    if (composerEditor.getText().trim().isEmpty())
    {
        if (workspaceMode != 0)
            sayWhatToType();
        else
            sayWhatToAsk();

        return;
    }

    // The empty argument tells generateFromPrompt to take the composer's text.
    if (workspaceMode == 0)
        sendAgentMessage();
    else
        generateFromPrompt ({});
}

// The route of the Generate button and the exclude field. Unlike the Return key it ignores the
// workspace mode, so a generation can be started from Chat as well.
void PromptPanel::submitToGeneration()
{
    if (generating)
        return;

    if (composerEditor.getText().trim().isEmpty())
    {
        sayWhatToType();
        return;
    }

    generateFromPrompt ({});
}

// Stores the height as given and lays out at once; the range used while dragging is applied by the
// drag handler, not here.
void PromptPanel::setComposerHeight (int height)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    composerHeight = height;
    resized();
}

void PromptPanel::showAnalyzeMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Analyze Local File...");
    menu.addItem (2, "Analyze URL...");
    menu.addSeparator();
    // Disabled, so it serves as a hint and its id never arrives as a choice.
    menu.addItem (3, "Tip: Drag & drop audio anywhere on this panel", false);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&analyzeButton),
                        [safeThis = juce::Component::SafePointer<PromptPanel> (this)] (int choice)
                        {
                            // The menu is asynchronous and the panel may be deleted while it is
                            // open; the SafePointer is null then. A dismissed menu returns 0,
                            // which matches neither branch.
                            if (safeThis == nullptr)
                                return;

                            if (choice == 1)
                                safeThis->chooseFileToAnalyze();
                            else if (choice == 2)
                                safeThis->showAnalyzeUrlDialog();
                        });
}

void PromptPanel::chooseFileToAnalyze()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Kept in a member because an asynchronous FileChooser must live until its callback has run; a
    // local one would be destroyed as this method returns. Without a music folder the empty File
    // leaves the starting place to JUCE.
    analyzeChooser = std::make_unique<juce::FileChooser> ("Select Audio File to Analyze",
                                                          music.isDirectory() ? music : juce::File(),
                                                          "*.wav;*.mp3;*.flac;*.aiff;*.ogg;*.m4a;*.mid;*.midi");
    analyzeChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safeThis = juce::Component::SafePointer<PromptPanel> (this)] (const juce::FileChooser& chooser)
                                 {
                                     const auto file = chooser.getResult();

                                     // A cancelled dialog yields an empty File, which ends here
                                     // like a deleted panel.
                                     if (safeThis == nullptr || file.getFullPathName().isEmpty() || file.isDirectory())
                                         return;

                                     safeThis->listeners.call ([&file] (Listener& l) { l.analyzeFileRequested (file); });
                                 });
}

//==============================================================================
void PromptPanel::setSidebarCollapsed (bool collapsed)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An unchanged value returns early, so listeners hear of real changes only, and one that sets
    // the same value again from its callback does not loop.
    if (sidebarCollapsed == collapsed)
        return;

    sidebarCollapsed = collapsed;
    collapseButton->setPointsRight (collapsed);
    collapseButton->setTooltip (collapsed ? "Expand Agent sidebar" : "Collapse Agent sidebar");
    // The flag is already set, so a listener that asks isSidebarCollapsed gets the new value.
    // Listeners run before the panel's own layout.
    listeners.call ([collapsed] (Listener& l) { l.agentSidebarToggled (collapsed); });
    resized();
    repaint();
}

// Any value other than 1 means Chat. The box is set without a notification, as its onChange calls
// this method.
void PromptPanel::setWorkspaceMode (int mode)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    workspaceMode = mode == 1 ? 1 : 0;
    workspaceModeBox.setSelectedId (workspaceMode == 1 ? 2 : 1, juce::dontSendNotification);
    resized();
    repaint();
}

// Finds the name to show, ignoring case and outer spaces: the label table first, then the built-in
// name, then the trimmed id itself. With the built-in table " Claude_SDK " gives "Claude ACP", an
// unlisted "abc" gives "abc", and a blank id gives "Orvane Local".
juce::String PromptPanel::getProviderDisplayName (const juce::String& id) const
{
    const auto key = id.trim().toLowerCase();

    if (const auto found = providerLabels.find (key.toStdString()); found != providerLabels.end() && found->second.isNotEmpty())
        return found->second;

    if (key == "orvane_local")
        return "Orvane Local";

    return id.trim().isNotEmpty() ? id.trim() : juce::String ("Orvane Local");
}

// Selects a provider from code: no switch card appears and nothing is stored with the thread.
// Returns false for a blank or unlisted id and then leaves the box as it was. The match ignores
// case, and the listed spelling is the one kept.
bool PromptPanel::selectProvider (const juce::String& id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto wanted = id.trim();

    if (wanted.isEmpty())
        return false;

    const int index = providerIds.indexOf (wanted, true);

    if (index < 0)
    {
        // An unlisted id is remembered apart from the selection; the next successful selection or
        // a pick by the user clears it.
        customProviderId = wanted;
        return false;
    }

    customProviderId.clear();
    providerBox.setSelectedItemIndex (index, juce::dontSendNotification);
    providerId = providerIds[index];
    providerLabel = providerBox.getText();
    return true;
}

juce::String PromptPanel::getSelectedProviderId() const
{
    const int index = providerBox.getSelectedItemIndex();
    // The index is -1 when nothing is selected, so the range check comes before the access and
    // falls back to the local provider.
    return juce::isPositiveAndBelow (index, providerIds.size()) ? providerIds[index] : juce::String ("orvane_local");
}

// Runs on a pick by the user. Until the assignment further down, providerId and providerLabel
// still hold the previous provider, which is how the switch is noticed and named in the card.
void PromptPanel::onProviderChanged()
{
    customProviderId.clear();
    const auto newId = getSelectedProviderId();
    const auto newLabel = providerBox.getText().isNotEmpty() ? providerBox.getText() : newId;
    auto& project = appState.getProjectState();

    // The card is for a conversation already under way: a real change of provider, in Chat mode,
    // in a thread that has messages. It is added with store false, so it does not become part of
    // the thread.
    if (providerId.isNotEmpty() && ! providerId.equalsIgnoreCase (newId) && workspaceMode == 0
        && activeThreadId.isNotEmpty() && ! project.getAgentChat().getAgentMessages (activeThreadId).empty())
        addAgentMessageCard ("Model / Provider Switched",
                             "Switched chat provider: " + (providerLabel.isNotEmpty() ? providerLabel : providerId)
                                 + " -> " + newLabel
                                 + ". Changing models starts a new provider context window (Orvane passes a compact "
                                   "summary of recent turns). Use Threads -> + New Thread for a completely fresh "
                                   "context.",
                             {}, {}, false);

    providerId = newId;
    providerLabel = newLabel;

    if (activeThreadId.isNotEmpty())
    {
        // The thread keeps provider and agency mode as a pair, so the current mode is passed along
        // with the new provider. Saving comes after, as the file has to pick up the change.
        project.getAgentChat().setAgentThreadProviderAndMode (activeThreadId, providerId, (AgentApprovalMode) agencyMode);
        threadsFile.markChangedAndSave();
    }

    resized();
}

// Sets the mode and its box; persist decides whether the project changes too. The number is cast
// straight to AgentApprovalMode, so the mode numbers and the enum's values have to stay in step.
void PromptPanel::setAgencyMode (int mode, bool persist)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    agencyMode = mode;
    agencyModeBox.setSelectedId (mode == 1 ? 1 : mode == 3 ? 3 : 2, juce::dontSendNotification);

    if (persist)
    {
        auto& project = appState.getProjectState();
        // Stored twice: as the chat's own mode, and with the active thread beside its provider.
        project.getAgentChat().setAgencyMode ((AgentApprovalMode) mode);

        if (activeThreadId.isNotEmpty())
            project.getAgentChat().setAgentThreadProviderAndMode (activeThreadId, getSelectedProviderId(), (AgentApprovalMode) mode);

        threadsFile.markChangedAndSave();
    }

    resized();
}

// Without persist only the panel's copy and the button change, which suits applying a value that
// was read from the project.
void PromptPanel::setAttachSessionContext (bool attach, bool persist)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    sessionContext.attached = attach;
    contextButton.setToggleState (attach, juce::dontSendNotification);

    if (persist)
    {
        appState.getProjectState().getAgentChat().setAttachContext (attach);
        threadsFile.markChangedAndSave();
    }

    refreshContextButton();
}

// A click on the collapsed strip itself opens the sidebar; an expanded panel ignores it.
void PromptPanel::mouseDown (const juce::MouseEvent&)
{
    if (sidebarCollapsed)
        setSidebarCollapsed (false);
}

//==============================================================================
bool PromptPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file among those dragged is enough, as filesDropped picks it out of the rest.
    return std::any_of (files.begin(), files.end(), [] (const juce::String& path) { return isAnalyzableFileName (path); });
}

void PromptPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragHover = true;
    repaint();
}

void PromptPanel::fileDragExit (const juce::StringArray&)
{
    fileDragHover = false;
    repaint();
}

void PromptPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // The highlight is cleared before the files are looked at, so it goes even when none of them
    // can be used.
    fileDragHover = false;
    repaint();

    // Requests an analysis of the first usable file only. If the first of two audio files no
    // longer exists, the second is taken; if both exist, the second is ignored.
    for (const auto& path : files)
    {
        // The path is tested before a File is made from it, because juce::File expects an absolute
        // path and asserts on a relative one.
        if (! isAnalyzableFileName (path) || ! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (file.existsAsFile())
        {
            listeners.call ([&file] (Listener& l) { l.analyzeFileRequested (file); });
            return;
        }
    }
}
