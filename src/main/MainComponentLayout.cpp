/*
 * Computes where the window's parts go and paints what lies between and below them. resized() cuts
 * the window up from the outside in and stores the rectangles that paint(), the tooltip and the
 * mouse handling read later, so these depend on the last layout. The status strip is painted and
 * not built from components: it holds the backend state, the genre, the request in flight and a
 * pill with the status text. The methods at the end report armed overrides and mastering changes.
 */
#include "main/MainComponent.h"

#include "main/stems/StemsArea.h"
#include "ui/window/NoticeArea.h"
#include "util/ThreadChecks.h"

#include "ui/Palette.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/window/PaintedText.h"

namespace
{
// Height of the strip with one line. Its texts and the pill keep to this height at the bottom even
// when a notice makes the strip taller.
constexpr int statusStripHeight = 24;
// A notice longer than the strip is wide wraps: the strip grows to four of its lines.
constexpr int tallestNoticeStrip = 64;
constexpr int collapsedSidebarWidth = 34;
constexpr juce::uint32 pillColour = 0xff2d2d30;
// Beside the mixer the workspace keeps room for its tabs, the last generation's card, the inspectors
// and a piano roll of 200 px; the drawer gives way down to the height its compact strips need.
constexpr int workspaceHeightBesideMixer = 430;
constexpr int mixerMinimumHeight = 170;

// Gives the drawer's preferred height for the panel it shows; the caller still limits it to the
// content height.
int bottomPanelHeight (int kind, int contentHeight, int margin, int takeLanes, bool fxChainFloating)
{
    // With a content height of 700 and a margin of 8 this is 262. The mixer would prefer 294 (42
    // percent) and gets 262. At a height of 500 just 62 would remain, so its minimum of 170
    // applies.
    const int roomBelowWorkspace = contentHeight - margin - workspaceHeightBesideMixer;

    // The result stays between 280 and 300: a content height of 600 gives 276, raised to 280, and
    // 700 gives 322, lowered to 300.
    if (kind == MainComponent::fxChainDock && ! fxChainFloating)
        return juce::jmin (300, juce::jmax (280, contentHeight * 46 / 100)); // its module's controls need it whole

    if (kind == MainComponent::takeLanesDock)
    {
        if (takeLanes <= 0)
            return 140;

        // Three lanes need 37 * 3 + 41 = 152. Ten need 411, which is cut to 340 and then, at a
        // content height of 700, to 224 (32 percent). One or two lanes come out below 140 and get
        // 140, the same height as an empty panel.
        const int h = juce::jlimit (84, 340, 37 * takeLanes + 41);
        return h >= 140 ? juce::jmin (h, juce::jmax (180, contentHeight * 32 / 100)) : 140;
    }

    const int preferred = juce::jmax (200, juce::roundToInt (0.42 * contentHeight));

    if (kind == MainComponent::mixerDock)
        return juce::jmin (preferred, juce::jmax (mixerMinimumHeight, roomBelowWorkspace));

    return preferred;
}
} // namespace

// The margin grows with the window in four steps: a width of 1280 gives 8. Widths under 900 count
// as 900 and give 4.
int MainComponent::marginFor (int width)
{
    const int w = juce::jmax (width, 900);
    return w < 1024 ? 4 : w < 1440 ? 8 : w < 1920 ? 12 : 16;
}

// A height of 700 still gives the low bar of 44; 701 gives 50.
int MainComponent::transportHeightFor (int height) { return juce::jmax (height, 550) > 700 ? 50 : 44; }

int MainComponent::sidebarWidthFor (int storedWidth, int contentWidth, bool collapsed)
{
    int width = collapsedSidebarWidth;

    // The stored width is held between 280 and an upper limit of half the content, itself kept
    // from 340 to 560. A stored 500 in a content of 900 becomes 450; a stored 200 becomes 280.
    if (! collapsed)
        width = storedWidth < 280 ? 280 : juce::jmin (storedWidth, juce::jmax (340, juce::jmin (contentWidth / 2, 560)));

    // Last of all the sidebar is limited to the content, so a very narrow window yields no column
    // of negative width.
    return juce::jmin (width, juce::jmax (0, contentWidth));
}

// The order of the cuts decides who gives way: the status strip comes first, then the transport
// bar, the sidebar and the drawer, and the workspace gets what is left.
void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    // setSize in the constructor comes before the panels exist.
    if (w < 1 || h < 1 || takeLanePanel == nullptr)
        return;

    // Kept as a member, because the status strip is painted with the same margin.
    margin = marginFor (w);

    auto area = getLocalBounds();
    // The notice takes the strip left of the pill.
    const auto pillWidth = [this] (int stripWidth) { return juce::jmin (420, stripWidth / 2); };
    int stripHeight = statusStripHeight;

    // The notice is measured at the width it will get: in a window 1000 wide that is 1000 - 8 -
    // 420 - 8 = 564. The 4 px are the gaps of 2 above and below it, taken off the limit and added
    // to the result, so the strip stays within 64.
    if (noticeArea != nullptr && noticeArea->isVisible())
        stripHeight = juce::jmax (stripHeight, noticeArea->getHeightFor (w - 2 * margin - pillWidth (w) - 8,
                                                                         tallestNoticeStrip - 4) + 4);

    statusStripBounds = area.removeFromBottom (juce::jmin (stripHeight, h));

    const int transportHeight = juce::jmin (area.getHeight(), transportHeightFor (h));
    transportBar->setBounds (area.removeFromTop (transportHeight));
    transportBar->setVisible (true);

    // The margin is limited to half of each side, which keeps the content from turning negative in
    // a tiny window.
    const auto content = area.reduced (juce::jmin (margin, area.getWidth() / 2), juce::jmin (margin, area.getHeight() / 2));
    const bool collapsed = promptPanel->isSidebarCollapsed();

    const int sidebar = sidebarWidthFor (sidebarWidth, content.getWidth(), collapsed);
    sidebarBounds = content.withWidth (sidebar);
    auto column = content.withTrimmedLeft (sidebar);

    // Collapsed, the prompt panel takes the whole narrow column, and a plain margin replaces the
    // handle, as there is no width to drag.
    if (collapsed)
    {
        genreSelector->setVisible (false);
        promptPanel->setBounds (sidebarBounds);
        sidebarHandle->setVisible (false);
        column.removeFromLeft (juce::jmin (margin, column.getWidth()));
    }
    else
    {
        auto side = sidebarBounds;
        genreSelector->setBounds (side.removeFromTop (juce::jmin (58, side.getHeight())));
        genreSelector->setVisible (true);
        side.removeFromTop (juce::jmin (margin, side.getHeight()));
        promptPanel->setBounds (side);

        // The handle fills the gap between sidebar and workspace. It is at least 8 px wide, so it
        // can still be grabbed where the margin is 4.
        const auto handleWidth = juce::jmin (juce::jmax (8, margin), column.getWidth());
        sidebarHandle->setBounds (column.removeFromLeft (handleWidth));
        sidebarHandle->setVisible (true);
    }

    // Cleared on each layout, so that paint() draws no frame for a drawer that has closed.
    bottomPanelBounds = {};

    // The tool windows' area keeps what the drawer shows; the frame lays it out.
    const int dockedPanelKind = toolWindows != nullptr ? toolWindows->getDrawerKind() : noDockedPanel;

    if (toolWindows != nullptr && toolWindows->isDrawerShowing())
    {
        const int panelHeight = juce::jmin (content.getHeight(),
                                            bottomPanelHeight (dockedPanelKind, content.getHeight(), margin,
                                                               takeLanePanel->getLaneCount(),
                                                               toolWindows->isFxChainFloating()));
        bottomPanelBounds = column.removeFromBottom (panelHeight);
        column.removeFromBottom (juce::jmin (margin, column.getHeight()));

        // A kind that is neither the FX chain nor the mixer falls to the take lanes. The casts
        // give the three pointers one common type for the conditional.
        juce::Component* docked = dockedPanelKind == fxChainDock  ? static_cast<juce::Component*> (fxChainPanel.get())
                                  : dockedPanelKind == mixerDock   ? static_cast<juce::Component*> (mixer.get())
                                                                   : static_cast<juce::Component*> (takeLanePanel.get());
        docked->setBounds (bottomPanelBounds);
    }

    workspaceBounds = column;
    workspace->setBounds (workspaceBounds);
    workspace->setVisible (true);

    // The pill takes the right end of the strip's bottom line.
    const auto bottomLine = statusStripBounds.getBottom() - statusStripHeight;
    // In a strip 64 high the pill still uses the lowest 24 px, less 3 at top and bottom, so it is
    // 18 high and does not grow with a notice.
    statusArea = statusStripBounds.withTop (juce::jmax (statusStripBounds.getY(), bottomLine))
                     .withTrimmedRight (margin)
                     .removeFromRight (pillWidth (statusStripBounds.getWidth()))
                     .reduced (0, 3);

    // Notices to read take the rest of the strip, left of the pill.
    if (noticeArea != nullptr)
        noticeArea->setBounds (statusStripBounds.withTrimmedLeft (margin)
                                   .withRight (juce::jmax (statusStripBounds.getX() + margin, statusArea.getX() - 8))
                                   .reduced (0, 2));

    // The overlay covers the whole window, the status strip included.
    progressOverlay->setBounds (getLocalBounds());
    // The frames and the strip are painted from the rectangles set above. layOutFrame can call
    // this without a change of size, so the repaint has to be asked for.
    repaint();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));

    g.setColour (Palette::colour (Palette::frameOutline));

    // The outline lies 1 px outside the rectangle, because child components are painted over their
    // parent and would cover a line drawn inside their bounds.
    for (const auto& frame : { workspaceBounds, bottomPanelBounds })
        if (! frame.isEmpty())
            g.drawRoundedRectangle (frame.toFloat().expanded (1.0f), 4.0f, 1.0f);

    // An open sidebar gets no frame from here; the genre selector and the prompt panel lie in it
    // as two separate parts.
    if (! sidebarBounds.isEmpty() && promptPanel->isSidebarCollapsed())
        g.drawRoundedRectangle (sidebarBounds.toFloat().expanded (1.0f), 4.0f, 1.0f);

    paintStatusStrip (g, statusStripBounds);
}

// The texts are laid out from left to right, each cutting its width off the remaining rectangle,
// so their order in the code is their order on screen.
void MainComponent::paintStatusStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    if (strip.isEmpty())
        return;

    g.setColour (Palette::colour (Palette::panelBackground));
    g.fillRect (strip);
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawHorizontalLine (strip.getY(), 0.0f, (float) getWidth());

    // The texts sit on the strip's bottom line, where the pill is.
    auto text = strip.withTop (juce::jmax (strip.getY(), strip.getBottom() - statusStripHeight))
                    .reduced (margin + 4, 0);
    g.setFont (12.0f);

    const auto backendText = getBackendStatusText();
    g.setColour (Palette::colour (backendConnected ? Palette::success : Palette::warning));
    // The connected text is short and gets up to 140 px. Offline up to 340 are taken, which leaves
    // less room for the genre and the request.
    const int backendWidth = juce::jmin (text.getWidth(), backendConnected ? 140 : 340);
    // Offline, the text holds the start command with its full path: narrowed rather than cut.
    UI::PaintedText::drawFitted (g, backendText, text.removeFromLeft (backendWidth), juce::Justification::centredLeft, 1, 0.6f);

    g.setColour (Palette::colour (Palette::secondaryText));
    text.removeFromLeft (12);
    UI::PaintedText::draw (g, "Genre: " + currentGenreDisplayName(),
                           text.removeFromLeft (juce::jmin (text.getWidth(), 180)), juce::Justification::centredLeft, true);

    // The request in flight, left of the pill.
    text.setRight (juce::jmin (text.getRight(), statusArea.getX() - 8));
    UI::PaintedText::draw (g, generation->getWorkflow().getGenerationTrace(), text, juce::Justification::centredLeft, true);

    if (statusArea.isEmpty())
        return;

    // The pill pulses while work runs out of sight.
    const bool pulsing = (stems != nullptr && stems->isNeuralStemJobRunning())
                         || (progressOverlay->isInBackground() && appState.isGenerating());
    auto alpha = 1.0f;

    // The sine swings the opacity between 0.30 and 1.0, one cycle taking about 1.9 seconds (2 * pi
    // * 300 ms). The value is worked out when the strip is painted, so the pulse moves only as
    // fast as repaints come.
    if (pulsing)
        alpha = 0.65f + 0.35f * (float) std::sin (juce::Time::getMillisecondCounterHiRes() / 300.0);

    g.setColour (juce::Colour (pillColour).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (statusArea.toFloat(), (float) statusArea.getHeight() * 0.5f);
    g.setColour (Palette::colour (Palette::primaryText));
    UI::PaintedText::drawFitted (g, statusText, statusArea.reduced (10, 0), juce::Justification::centredRight, 1, 0.6f);
}

// The first state that fits wins: connected, given up, restarting, starting, and then plain
// offline. The order matters if several of the backend's states hold at once.
juce::String MainComponent::getBackendStatusText() const
{
    if (backendConnected)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f Server Connected"));

    // The symbol is not ASCII, so it goes through CharPointer_UTF8; juce::String's plain char
    // constructor expects ASCII text.
    const juce::String offline (juce::CharPointer_UTF8 ("\xe2\x97\x8b "));

    if (backend->hasGivenUp())
        return offline + "Backend ended (" + backend->getLastServerEnd() + ") - "
               + backendStartHint ("start it with: ");

    if (backend->isRestarting())
        return offline + "Backend ended (" + backend->getLastServerEnd() + ") - restarting...";

    // A normal start says only that: a hint to start it by hand would be false for that moment.
    if (backend->isStarting())
        return offline + "Server starting...";

    return offline + backendStartHint ("Server Offline - Start with: ");
}

juce::String MainComponent::getTooltip()
{
    // The pill may squeeze a long status text, so hovering over it shows the text in full.
    // Elsewhere on the window's own surface the tooltip is empty.
    return statusArea.contains (getMouseXYRelative()) ? statusText : juce::String();
}

juce::String MainComponent::currentGenreDisplayName() const
{
    const auto& genreId = generation->getCurrentGenreId();
    // Without a selector there is no display name to look up, and the bare id is shown.
    return genreSelector != nullptr ? genreSelector->getDisplayNameFor (genreId) : genreId;
}

// A click on the pill brings back a progress overlay that was sent to the background. Without such
// an overlay, or outside the pill, the click does nothing.
void MainComponent::mouseUp (const juce::MouseEvent& e)
{
    if (progressOverlay == nullptr || ! progressOverlay->isInBackground() || ! statusArea.contains (e.getPosition()))
        return;

    progressOverlay->restoreFromBackground();

    // Puts the running generation back into the pill in place of whatever message was shown last.
    if (appState.isGenerating())
        statusText = "Generating...";

    if (statusArea.isEmpty())
        repaint();
    else
        repaint (statusArea);
}

//==============================================================================
// The generation area's armed overrides, shown in the tool windows' controls window.
void MainComponent::refreshArmedOverridesLabel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* controlsWindow = toolWindows != nullptr ? toolWindows->getControlsWindow() : nullptr;
    const auto& workflow = generation->getWorkflow();

    // The controls window may not be open, in which case there is nothing to update. Overrides
    // count as armed while their value holds an object, for the next generation and the next
    // regeneration separately.
    if (auto* controlsPanel = controlsWindow != nullptr ? controlsWindow->getControlsPanel() : nullptr)
        controlsPanel->setNextOverridesState (workflow.getNextGenerateOverrides().isObject(),
                                              workflow.getNextRegenerateOverrides().isObject());
}

void MainComponent::masteringSettingsChanged()
{
    // The chain is the project's master chain: the engine plays it and the export renders it.
    juce::StringArray names;

    // A unit without a display name is listed by its type, so no gap appears in the text. The
    // names are joined in chain order.
    for (const auto& unit : fxChainPanel->getChain ("master"))
        names.add (unit.displayName.isNotEmpty() ? unit.displayName : unit.type);

    setStatusText ("Master Glue is on the master bus (" + names.joinIntoString (", ")
                   + "): playback and export go through it");
}

void MainComponent::masteringApplyRequested()
{
    setStatusText ("Mastering apply unavailable: no backend action is wired and live preview stays dry/unmastered");
}

void MainComponent::stemSeparationRequested()
{
    setStatusText ("Stem separation unavailable: no backend action is wired yet");
}
