/*
 * Places the panel's children and paints its background. resized() works inwards from the edges:
 * the header row first, then the card at the top and the dock at the bottom, and the current view
 * gets what is left. The two floating setters move the spectrum or the browser out of this
 * component and back, leave a placeholder in its view, and rerun resized(). paint() relies on
 * cardFits, which resized() works out, so a change to the card's size or visibility needs a new
 * layout before the repaint.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "ui/Palette.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mastering/WaveformComponent.h"
#include "util/ThreadChecks.h"

void VisualizationPanel::setSpectrumFloating (bool floating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Asking for the current state does nothing, so the child is never added or removed twice.
    if (floating == spectrumFloating)
        return;

    spectrumFloating = floating;

    if (floating)
    {
        removeChildComponent (spectrum.get());
        spectrum->setFloating (true);
        spectrum->setVisible (true);
    }
    else
    {
        // addChildComponent leaves visibility alone, so the spectrum shows after docking only if
        // its own view, mode 3, is the current one.
        addChildComponent (*spectrum);
        spectrum->setFloating (false);
        spectrum->setVisible (viewMode == 3);
    }

    // The placeholder fills the spectrum's view only while that view is current and the spectrum
    // itself is outside the panel.
    spectrumPlaceholder.setVisible (spectrumFloating && viewMode == 3);
    resized();
    repaint();
}

void VisualizationPanel::setStudioBrowserFloating (bool floating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (floating == browserFloating)
        return;

    browserFloating = floating;

    if (floating)
    {
        removeChildComponent (studioBrowser.get());
        studioBrowser->setFloating (true);
        studioBrowser->setVisible (true);
    }
    else
    {
        addChildComponent (*studioBrowser);
        studioBrowser->setFloating (false);
        studioBrowser->setVisible (viewMode == 5);
    }

    browserPlaceholder.setVisible (browserFloating && viewMode == 5);
    resized();
    repaint();

    // Runs last, once the browser is a child again and resized() has given it bounds. It applies
    // only when docking a browser that already has its web view attached.
    if (!floating && studioBrowser->isWebViewAttached())
        studioBrowser->ensureWebView();
}

void VisualizationPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int hb = juce::jmin (H, tabBarHeight);

    // Header: tabs from the left, then Takes, "+ Stem" and the status label from the right.
    int x = 0;

    for (auto& tab : tabs)
    {
        // Each tab takes up to 75 pixels and later tabs shrink to nothing once the width runs out,
        // so x never passes W. With W = 200 the slots are 75, 75, 50 and then 0.
        const int slot = juce::jmin (75, W - x);
        tab.setBounds (x + 2, 2, juce::jmax (0, slot - 4), juce::jmax (0, hb - 4));
        x += slot;
    }

    // The buttons eat into this free span from the right. Each slot is capped by remaining(), so
    // they cannot run over the tabs.
    int rLeft = x, rRight = W; // R = [rLeft, rRight)
    const auto remaining = [&] { return juce::jmax (0, rRight - rLeft); };

    if (takesAvailable)
    {
        takesButton.setVisible (true);
        const int slot = juce::jmin (68, remaining());
        takesButton.setBounds (rRight - slot + 2, 3, juce::jmax (0, slot - 4), juce::jmax (0, hb - 6));
        rRight -= slot;
        rRight -= juce::jmin (4, remaining());
    }
    else
    {
        takesButton.setVisible (false);
        takesButton.setBounds ({});
    }

    if (viewMode == 0)
    {
        stemButton.setVisible (true);
        const int slot = juce::jmin (56, remaining());
        stemButton.setBounds (rRight - slot, 3, slot, juce::jmax (0, hb - 6));
        rRight -= slot;
        rRight -= juce::jmin (4, remaining());
    }
    else
    {
        stemButton.setVisible (false);
        stemButton.setBounds ({});
    }

    {
        const int w = juce::jmin (200, remaining());
        statusLabel.setBounds (rRight - w + 4, 2, juce::jmax (0, w - 8), juce::jmax (0, hb - 4));
    }

    // Body, less the card.
    auto body = juce::Rectangle<int> (0, hb, W, juce::jmax (0, H - hb));

    const int cardTaken = cardShown ? juce::jmin (cardHeight, body.getHeight()) : 0;
    body.removeFromTop (cardTaken);

    // Bottom dock.
    auto* synth = synthInspector.get();
    auto* stem = stemInspector.get();
    auto* strip = deviceStrip.get();
    // Visibility alone is not enough: an inspector counts as docked only while it is a child of
    // this panel and not popped out. A docked synth inspector takes precedence over the stem
    // inspector.
    const bool synthDocked = synth->isVisible() && synth->getParentComponent() == this && !synth->isPoppedOut();
    const bool stemVisibleChild = stem->isVisible() && stem->getParentComponent() == this && !stem->isPoppedOut();
    const bool stemDocked = !synthDocked && viewMode == 0 && stemVisibleChild && !stem->isPianoRollMode();
    // In piano roll mode the stem inspector lies over the roll in view 1 instead of using the
    // dock, and the device strip then gives up its place.
    const bool stemOverRoll = viewMode == 1 && stemVisibleChild && stem->isPianoRollMode();
    const bool stripTakesPart = strip->isVisible() && (viewMode == 0 || (viewMode == 1 && !stemOverRoll));

    int v = 0;

    if (synthDocked)
    {
        // 30% of the panel height, held between 110 and 186, then capped by what the layout can
        // use. At H = 500 this gives 150 for the tall studio layout, while any other layout stays
        // at 110.
        const int k = juce::jmax (110, juce::jmin (186, H * 30 / 100));
        const int p = synth->isTallLayout() && !synth->isBasicLayout() ? 186 : 110;
        v = synth->isCollapsed() ? 26 : juce::jmin (k, p);
    }
    else if (stemDocked)
    {
        v = stem->isCollapsed() ? 28 : (stem->isExpanded() ? 196 : 124);
    }

    // v is the inspector's height and u the strip's; zero means that it takes no room in the dock.
    int u = 0;

    if (stripTakesPart)
        u = strip->isCollapsed() ? 28
                                 : (strip->isTallForm() ? (strip->isExpanded() ? 186 : 124)
                                                        : (strip->isExpanded() ? 160 : 98));

    if (stripTakesPart)
        strip->setDockedAboveInspector (v > 0 && (synthDocked || stemDocked));

    juce::Rectangle<int> inspectorBounds, stripBounds;

    // Inspector and strip sit side by side only when both are open and the panel is at least 640
    // wide. Otherwise they are stacked, each across the full width.
    if (stripTakesPart && !strip->isCollapsed() && v > 0 && W >= 640)
    {
        const int L = juce::jmin (juce::jmax (v, u), body.getHeight());
        const int bottom = body.getBottom();
        body.removeFromBottom (L);
        const int wi52 = W * 52 / 100;
        // The inspector gets 52% of the width but at least 380. W = 1000 gives 520 and leaves 480
        // for the strip; W = 640 gives 332, raised to 380, and leaves 260.
        int wi = juce::jmin (W, wi52 < 380 ? 380 : juce::jmin (wi52, juce::jmax (W - 260, 380)));

        // The studio layout's row of preset choices needs more than the basic knobs.
        if (synthDocked && ! synth->isBasicLayout())
            wi = juce::jmin (W, juce::jmax (wi, juce::jmin (460, W - 260)));

        inspectorBounds = { 0, bottom - juce::jmin (L, v), wi, juce::jmin (L, v) };
        stripBounds = { wi, bottom - juce::jmin (L, u), W - wi, juce::jmin (L, u) };
    }
    else
    {
        // The strip is cut off first, so it lies at the very bottom and the inspector ends up
        // above it.
        if (stripTakesPart && u > 0)
            stripBounds = body.removeFromBottom (juce::jmin (u, body.getHeight()));

        if (v > 0)
            inspectorBounds = body.removeFromBottom (juce::jmin (v, body.getHeight()));
    }

    // View area. On a short window the card gives its room back to the arrangement when that
    // lets it show a whole track below its toolbar, ruler and section header.
    constexpr int arrangementRoomForATrack = 210;
    // With 180 pixels left and a 60 pixel card, dropping the card gives 240, so it goes. With 100
    // left the total would be 160, still too little, so the card stays.
    cardFits = ! (cardTaken > 0 && viewMode == 0 && body.getHeight() < arrangementRoomForATrack
                  && body.getHeight() + cardTaken >= arrangementRoomForATrack);
    const auto viewArea = cardFits ? body : body.withTop (body.getY() - cardTaken);

    for (juce::Component* view : std::initializer_list<juce::Component*>{
             arrangement.get(), waveform.get(), filesPanel.get(), &spectrumPlaceholder, &browserPlaceholder })
        view->setBounds (viewArea);

    // A floating spectrum or browser is no longer a child, so panel coordinates do not apply to
    // it.
    if (!spectrumFloating)
        spectrum->setBounds (viewArea);

    if (!browserFloating)
        studioBrowser->setBounds (viewArea);

    if (stemOverRoll)
    {
        pianoRoll->setBounds (viewArea);
        // The top 30 pixels of the roll stay uncovered. Passing false to toFront raises the
        // inspector without taking keyboard focus.
        stem->setBounds (viewArea.withTrimmedTop (30));
        stem->toFront (false);
        padDeck->setVisible (false);
    }
    else if (viewMode == 1 && padDeckShown)
    {
        const int m = W < 540 ? juce::jmin (W / 2, 260) : juce::jlimit (296, 360, W * 34 / 100);
        // The deck is at least 180 wide unless the panel is narrower, and leaves the roll 220
        // where it can. W = 1000 gives 340; W = 430 starts from 215 and is cut to 210; W = 300
        // starts from 150 and is raised to 180.
        const int l = juce::jmin (W, m < 180 ? 180 : juce::jmin (m, juce::jmax (W - 220, 180)));
        pianoRoll->setBounds (viewArea.getX(), viewArea.getY(), juce::jmax (0, W - l), viewArea.getHeight());
        padDeck->setBounds (W - l, viewArea.getY(), l, viewArea.getHeight());
    }
    else
    {
        pianoRoll->setBounds (viewArea);
    }

    if (synthDocked)
        synth->setBounds (inspectorBounds);
    else if (stemDocked)
        stem->setBounds (inspectorBounds);

    if (stripTakesPart && !stripBounds.isEmpty())
        strip->setBounds (stripBounds);
}

void VisualizationPanel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::trackBackground));
    g.fillRect (0, 0, W, juce::jmin (H, tabBarHeight));

    if (W > 0)
    {
        g.setColour (Palette::colour (Palette::frameOutline));
        // This line and the card's position below use fixed numbers, so they do not follow a
        // change to tabBarHeight.
        g.fillRect (0, 27, W, 1);
    }

    // When cardFits is false the view area already covers the card's place, so the card must not
    // be drawn.
    if (cardShown && cardFits)
        drawLastGenerationCard (
            g, { 8, 32, juce::jmax (0, W - 16), juce::jmax (0, juce::jmin (juce::jmax (0, H - 28), cardHeight) - 8) });
}
