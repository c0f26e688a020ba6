// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/prompt/PromptPanel.h"

#include "ui/Palette.h"

namespace
{
const juce::Identifier fontSizeProperty{ "fontSize" };

juce::String cut (const juce::String& text, int limit)
{
    return text.length() > limit ? text.substring (0, limit - 3).trimEnd() + "..." : text;
}

void styleButton (juce::TextButton& button, juce::uint32 face, const juce::String& tooltip = {})
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));
    button.setColour (juce::TextButton::textColourOffId, Palette::colour (Palette::primaryText));
    button.getProperties().set (fontSizeProperty, 12.0);
    button.setTooltip (tooltip);
}

/** What is left of a column laid out from the bottom up. */
struct BottomUp
{
    int top, bottom;

    int take (int h)
    {
        h = juce::jmin (h, juce::jmax (0, bottom - top));
        bottom -= h;
        return bottom;
    }

    int left() const noexcept { return juce::jmax (0, bottom - top); }
};

/** The width of the box's current text in the panel's font, plus room for the arrow. */
int comboWidth (const juce::ComboBox& box, int minimum, int maximum)
{
    const auto text = juce::Font (13.0f).getStringWidthFloat (box.getText());
    return juce::jlimit (minimum, juce::jmax (minimum, maximum), (int) std::ceil (text) + 40);
}
} // namespace

PromptPanel::PromptPanel (AppState& state, const juce::String& threadsFilePath)
    : appState (state)
    , threadsFile (threadsFilePath.isNotEmpty()
                       ? threadsFilePath
                       : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".orvane")
                             .getChildFile ("agent_threads.json")
                             .getFullPathName())
{
    workspaceModeBox.addItem ("Chat", 1);
    workspaceModeBox.addItem ("Builder", 2);
    workspaceModeBox.setSelectedId (1, juce::dontSendNotification);
    workspaceModeBox.setTooltip ("Switch workspace mode (Chat Agent / Prompt Builder)");

    int id = 1;
    for (const auto* label :
         { "Orvane Local", "Antigravity ACP", "Claude ACP", "Codex ACP", "Gemini ACP", "Copilot ACP" })
        providerBox.addItem (label, id++);
    providerBox.setSelectedId (1, juce::dontSendNotification);

    agencyModeBox.addItem ("Ask", 1);
    agencyModeBox.addItem ("1-Click", 2);
    agencyModeBox.addItem ("Auto", 3);
    agencyModeBox.setSelectedId (2, juce::dontSendNotification);
    agencyModeBox.setTooltip (
        "Agency Mode: Ask (always confirm) | 1-Click (default action cards) | Auto (undoable autopilot)");

    durationBox.addItem ("Duration: Auto", 1000);
    durationBox.addSeparator();
    for (const int minutes : { 1, 2, 3, 4 })
        durationBox.addItem ("Duration: " + juce::String (minutes) + " min", 1000 + 60 * minutes);
    durationBox.addSeparator();
    for (const int bars : { 8, 16, 32, 64 })
        durationBox.addItem ("Duration: " + juce::String (bars) + " bars", bars);
    durationBox.setSelectedId (1000, juce::dontSendNotification);

    for (int takes = 1; takes <= 8; ++takes)
        takesBox.addItem (juce::String (takes) + (takes == 1 ? " take" : " takes"), takes);
    takesBox.setSelectedId (juce::jlimit (1, 8, appState.getNumTakes()), juce::dontSendNotification);

    styleButton (threadsButton,
                 Palette::trackBackground,
                 "Switch or create conversation threads (auto-saved locally & inside .hxv projects)");
    styleButton (settingsButton,
                 Palette::trackBackground,
                 "Providers, neural stems, skills, tools, usage and memory");
    styleButton (collapseButton, Palette::trackBackground, "Collapse / expand Agent sidebar");
    collapseButton.setName ("CollapseSidebar");
    styleButton (contextButton, Palette::trackBackground);
    contextButton.setClickingTogglesState (true);
    contextButton.setToggleState (true, juce::dontSendNotification);
    styleButton (excludeButton, Palette::trackBackground, "Show/hide Exclude (negative prompt) field");
    styleButton (
        askButton,
        Palette::trackBackground,
        "Send to Producer Agent for orchestration advice, prompt refinement, or draft creation (Enter)");
    styleButton (generateButton, Palette::accent);
    styleButton (cancelButton, Palette::error);
    styleButton (analyzeButton,
                 Palette::trackBackground,
                 "Analyze a reference audio file or URL to extract BPM, key, and prompt hints");
    styleButton (historyButton, Palette::trackBackground, "Show recent prompts (favorites and history)");

    collapseButton.onClick = [this] { setSidebarCollapsed (!sidebarCollapsed); };
    generateButton.onClick = [this] { generateFromPrompt ({}); };
    cancelButton.onClick = [this] { listeners.call ([] (Listener& l) { l.cancelRequested(); }); };
    settingsButton.onClick = [this] { openAgentSettings (false); };

    composerEditor.setMultiLine (true, true);
    composerEditor.setReturnKeyStartsNewLine (false);
    composerEditor.setFont (juce::Font (13.5f));
    composerEditor.setTextToShowWhenEmpty ("Describe your track or ask the Producer Agent...",
                                           Palette::colour (Palette::secondaryText));
    composerEditor.onReturnKey = [this] { generateFromPrompt ({}); };

    chatViewport.setViewedComponent (&chatContent, false);
    chatViewport.setScrollBarsShown (true, false);

    for (auto* l : { &statusLabel, &statusDetailLabel })
    {
        l->setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
        l->setMinimumHorizontalScale (1.0f);
    }

    statusLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    statusDetailLabel.setFont (juce::Font (11.5f));
    statusLabel.setText ("Status: Idle", juce::dontSendNotification);
    statusDetailLabel.setText ("Ready", juce::dontSendNotification);

    for (juce::Component* c : std::initializer_list<juce::Component*>{ &workspaceModeBox,
                                                                       &providerBox,
                                                                       &agencyModeBox,
                                                                       &threadsButton,
                                                                       &settingsButton,
                                                                       &collapseButton,
                                                                       &chatViewport,
                                                                       &contextButton,
                                                                       &composerEditor,
                                                                       &durationBox,
                                                                       &takesBox,
                                                                       &excludeButton,
                                                                       &analyzeButton,
                                                                       &historyButton,
                                                                       &askButton,
                                                                       &generateButton,
                                                                       &cancelButton,
                                                                       &statusLabel,
                                                                       &statusDetailLabel })
        addAndMakeVisible (c);

    cancelButton.setVisible (false);

    backendConnected = appState.backendConnected;
    rpcClient.networkEnabled = backendConnected;
    generateButton.setButtonText (backendConnected ? "Generate" : "Generate (Offline)");
    appState.addListener (this);
}

PromptPanel::~PromptPanel() { appState.removeListener (this); }

//==============================================================================
void PromptPanel::setSidebarCollapsed (bool collapsed)
{
    if (sidebarCollapsed == collapsed)
        return;

    sidebarCollapsed = collapsed;
    collapseButton.setButtonText (collapsed ? ">" : "<");
    resized();
    repaint();
    listeners.call ([collapsed] (Listener& l) { l.agentSidebarToggled (collapsed); });
}

void PromptPanel::setStatus (const juce::String& status, const juce::String& detail)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<PromptPanel> (this), status, detail]
            {
                if (safeThis != nullptr)
                    safeThis->setStatus (status, detail);
            });
        return;
    }

    const auto word = status.trim();
    const bool bad = word.containsIgnoreCase ("error");
    const bool good = word.containsIgnoreCase ("complete") || word.containsIgnoreCase ("ready")
                      || word.containsIgnoreCase ("saved");

    statusLabel.setText ("Status: " + cut (word, 24), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId,
                           Palette::colour (bad    ? Palette::error
                                            : good ? Palette::success
                                                   : Palette::secondaryText));
    statusDetailLabel.setText (cut (detail, 64), juce::dontSendNotification);
}

juce::String PromptPanel::getPromptText() const
{
    const auto typed = composerEditor.getText().trim();
    return typed.isNotEmpty() ? typed : lastPrompt;
}

void PromptPanel::generateFromPrompt (const juce::String& prompt)
{
    const auto text = prompt.trim().isNotEmpty() ? prompt.trim() : composerEditor.getText().trim();

    if (generating || text.isEmpty())
        return;

    lastPrompt = text;
    listeners.call ([text] (Listener& l) { l.generateRequested (text); });
}

void PromptPanel::openAgentSettings (bool)
{
    listeners.call ([] (Listener& l) { l.agentSettingsRequested(); });
}

void PromptPanel::setGenre (const juce::String& id, const juce::String& label)
{
    genreId = id;
    genreLabel = label;
}

void PromptPanel::showGenerating (bool isRunning)
{
    generating = isRunning;
    generateButton.setVisible (!sidebarCollapsed && !generating);
    cancelButton.setVisible (!sidebarCollapsed && generating);
}

void PromptPanel::backendConnectionChanged (bool connected)
{
    backendConnected = connected;
    rpcClient.networkEnabled = connected;
    generateButton.setButtonText (connected ? "Generate" : "Generate (Offline)");
    setStatus (connected ? "Ready" : "Offline", connected ? "Connected to backend" : "Server not connected");
}

void PromptPanel::mouseDown (const juce::MouseEvent&)
{
    if (sidebarCollapsed)
        setSidebarCollapsed (false);
}

//==============================================================================
void PromptPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int l = juce::jmax (0, w - 16);

    for (auto* c : getChildren())
        c->setVisible (!sidebarCollapsed);

    if (sidebarCollapsed)
    {
        collapseButton.setVisible (true);
        collapseButton.setBounds (3, 6, juce::jmax (0, w - 6), juce::jmin (28, juce::jmax (0, h - 12)));
        return;
    }

    // Header: mode and provider, the chevron at the right end.
    const int rowHeight = h < 13 ? 0 : juce::jmin (h, 40) - 12;
    const int chevron = juce::jmin (l, 28);
    collapseButton.setBounds (8 + l - chevron, 6, chevron, rowHeight);
    const int a = l - chevron - juce::jmin (l - chevron, 4);
    const int mode = juce::jmin (a, 80);
    workspaceModeBox.setBounds (8, 6, mode, rowHeight);
    const int gap = juce::jmin (a - mode, 6);
    providerBox.setBounds (8 + mode + gap, 6, juce::jmax (0, a - mode - gap), rowHeight);

    int top = juce::jmin (h, 40);
    int free = h - top;

    // Second row: approval mode, Threads, Settings.
    const int r = juce::jmin (free, 32);
    const int v = juce::jmax (0, r - 6);
    const int settings = juce::jmin (l, 64);
    settingsButton.setBounds (8 + l - settings, top + 3, settings, v);
    const int threads = juce::jmin (juce::jmax (0, l - settings - 4), 62);
    threadsButton.setBounds (8 + l - settings - 4 - threads, top + 3, threads, v);
    agencyModeBox.setBounds (8, top + 3, juce::jmax (0, l - settings - threads - 14), v);
    top += r;
    free -= r;

    // Status line at the bottom.
    const int inner = juce::jmax (0, free - 10);
    const int statusHeight = juce::jmin (inner, 18);
    const int statusY = top + 5 + inner - statusHeight;
    const int statusWidth = juce::jmin (l, 110);
    statusLabel.setBounds (8, statusY, statusWidth, statusHeight);
    statusDetailLabel.setBounds (8 + statusWidth, statusY, juce::jmax (0, l - statusWidth), statusHeight);

    BottomUp column{ top + 5, top + 5 + inner - statusHeight - juce::jmin (inner - statusHeight, 3) };

    // Ask with Generate / Cancel beside it.
    const int askY = column.take (30);
    const int ask = juce::jmin (l, juce::jmax (86, (l - 6) * 42 / 100));
    askButton.setBounds (8, askY, ask, 30);
    const int askGap = juce::jmin (l - ask, 6);
    generateButton.setBounds (8 + ask + askGap, askY, juce::jmax (0, l - ask - askGap), 30);
    cancelButton.setBounds (generateButton.getBounds());
    column.take (4);

    // Options in one row when they fit, else in two; then the composer and the context switch.
    const int durationWidth = comboWidth (durationBox, 114, 156);
    const int takesWidth = comboWidth (takesBox, 68, 96);
    const bool oneRow = l >= durationWidth + takesWidth + 204;

    const int u = column.left();
    const int composerLimit = juce::jmax (52, u - 156 - (oneRow ? 24 : 52));
    const int composer = composerHeight < 52 ? 52 : juce::jmin (composerLimit, composerHeight);

    const int optionsY = column.take (24);
    const int d = juce::jmin (l, durationWidth);
    const int g = juce::jmin (l - d, 4);
    const int k = juce::jmin (l - d - g, takesWidth);

    if (oneRow)
    {
        durationBox.setBounds (8, optionsY, d, 24);
        takesBox.setBounds (8 + d + g, optionsY, k, 24);
        int right = 8 + l;
        int space = juce::jmax (0, right - (8 + d + g + k));
        const int analyze = juce::jmin (space, 64);
        analyzeButton.setBounds (right - analyze, optionsY, analyze, 24);
        right -= analyze + 4;
        space = juce::jmax (0, space - analyze - 4);
        const int history = juce::jmin (space, 58);
        historyButton.setBounds (right - history, optionsY, history, 24);
        right -= history + 4;
        space = juce::jmax (0, space - history - 4);
        const int exclude = juce::jmin (space, 62);
        excludeButton.setBounds (right - exclude, optionsY, exclude, 24);
    }
    else
    {
        const int third = (l - 8) / 3;
        excludeButton.setBounds (8, optionsY, juce::jmin (l, third), 24);
        int x = 8 + juce::jmin (l, third) + 4;
        const int history = juce::jmax (0, juce::jmin (8 + l - x, third));
        historyButton.setBounds (x, optionsY, history, 24);
        x += history + 4;
        analyzeButton.setBounds (x, optionsY, juce::jmax (0, 8 + l - x), 24);

        column.take (4);
        const int secondY = column.take (24);
        durationBox.setBounds (8, secondY, d, 24);
        takesBox.setBounds (8 + d + g, secondY, k, 24);
    }

    column.take (4);
    composerEditor.setBounds (8, column.take (composer), l, composer);
    column.take (4);
    contextButton.setBounds (8, column.take (21), l, 21);
    column.take (4);

    chatViewport.setBounds (8, column.top, l, column.left());
    chatContent.setSize (chatViewport.getMaximumVisibleWidth(), chatViewport.getHeight());

    showGenerating (generating);
}

void PromptPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Palette::colour (Palette::panelBackground));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    if (sidebarCollapsed)
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        const auto centre = juce::Point<float> (getWidth() * 0.5f, getHeight() * 0.5f + 16.0f);
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (
            juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText ("ORVANE AGENT",
                    juce::Rectangle<float> (140.0f, 20.0f).withCentre (centre),
                    juce::Justification::centred);
        return;
    }

    if (getWidth() - 8 > 8)
    {
        g.setColour (Palette::colour (Palette::frameOutline).withAlpha ((juce::uint8) 0xbf));
        g.fillRect (8, 72, getWidth() - 16, 1);
    }

    // The welcome card of an empty chat.
    const auto chat = chatViewport.getBounds().reduced (4);

    if (chat.getHeight() > 60)
    {
        const auto card = chat.withHeight (juce::jmin (chat.getHeight(), 96));
        g.setColour (Palette::colour (Palette::trackBackground));
        g.fillRoundedRectangle (card.toFloat(), 6.0f);
        g.setColour (Palette::colour (Palette::primaryText));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText ("Orvane Producer Agent",
                    card.reduced (10, 8).removeFromTop (18),
                    juce::Justification::centredLeft);
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (12.0f);
        g.drawFittedText (
            "Describe a song (genre, tempo, mood, length) and press Generate, or ask the agent for "
            "ideas.",
            card.reduced (10, 8).withTrimmedTop (24),
            juce::Justification::topLeft,
            3);
    }
}
