/*
 * Checks how the main window lays out its margins, transport bar, sidebar, drag handle and docked
 * panels, and what state a fresh window starts in. The fixture tests get a new offline window,
 * resize or operate it, and read bounds straight back, so they rely on layout finishing inside the
 * call. Expected values come from tables of hand-picked sizes. The hover test also needs the
 * window on the desktop and waits for pointer events, while the trackless test builds its own
 * window because the project must be altered first.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mixer/MixerComponent.h"

#include <gtest/gtest.h>

namespace
{
class MainComponentLayoutTest : public ::testing::Test
{
protected:
    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    // Declaration order matters: temp supplies paths to appState and component, and component is
    // built last from the other members, so it is also destroyed first.
    MainComponent component{ appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};
} // namespace

TEST_F (MainComponentLayoutTest, MarginsAndTransportHeightFollowTheWindowSize)
{
    struct Case
    {
        int width, height, margin, transport;
    };
    // The rows run on one window, so the last one also checks that the layout shrinks again after
    // 1920 x 1080. Heights 700 and 701 lie on either side of the change from 44 to 50.
    const Case cases[] = { { 1000, 600, 4, 44 },
                           { 1100, 700, 8, 44 },
                           { 1440, 701, 12, 50 },
                           { 1920, 1080, 16, 50 },
                           { 600, 400, 4, 44 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        component.setSize (c.width, c.height);

        EXPECT_EQ (component.getMargin(), c.margin);
        EXPECT_EQ (component.getTransportBar()->getBounds(),
                   juce::Rectangle<int> (0, 0, c.width, c.transport));

        // The genre selector and prompt panel start at the margin, under the transport bar.
        EXPECT_EQ (component.getGenreSelector()->getPosition(),
                   juce::Point<int> (c.margin, c.transport + c.margin));
        EXPECT_EQ (component.getProgressOverlay()->getBounds(), component.getLocalBounds());

        // The workspace reaches the right margin and stops above the 24-pixel status strip.
        const auto workspace = component.getWorkspace()->getBounds();
        EXPECT_EQ (workspace.getRight(), c.width - c.margin);
        // For 1100 x 700 with margin 8, the right edge is 1092 and the bottom is 700 - 24 - 8 =
        // 668.
        EXPECT_EQ (workspace.getBottom(), c.height - 24 - c.margin);
        // These agree while no tool panel is docked.
        EXPECT_EQ (workspace, component.getWorkspaceBounds());
    }
}

TEST_F (MainComponentLayoutTest, SidebarWidthRule)
{
    struct Case
    {
        int stored, contentWidth;
        bool collapsed;
        int expected;
    };
    // A stored width is held between 280 and 560, but narrow content lowers the ceiling: 500 in
    // 600 gives 340, and 900 in 200 gives the full 200. Collapsed ignores the stored width and
    // gives 34.
    const Case cases[] = {
        { 900, 1200, false, 560 }, { 200, 1200, false, 280 }, { 360, 1200, false, 360 },
        { 500, 600, false, 340 },  { 900, 200, false, 200 },  { 360, 1200, true, 34 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " in " + juce::String (c.contentWidth));
        EXPECT_EQ (MainComponent::sidebarWidthFor (c.stored, c.contentWidth, c.collapsed), c.expected);
    }

    // In the window: the prompt panel takes the rule's width and the handle sits right of it.
    component.setSize (1100, 700);
    EXPECT_EQ (component.getPromptPanel()->getWidth(), 360);
    EXPECT_EQ (component.getSidebarHandle()->getX(), component.getPromptPanel()->getRight());

    component.getPromptPanel()->setSidebarCollapsed (true);
    EXPECT_EQ (component.getPromptPanel()->getWidth(), 34);
    EXPECT_FALSE (component.getGenreSelector()->isVisible());
    EXPECT_FALSE (component.getSidebarHandle()->isVisible());
    component.getPromptPanel()->setSidebarCollapsed (false);
    EXPECT_TRUE (component.getSidebarHandle()->isVisible());
}

TEST_F (MainComponentLayoutTest, DraggingTheHandleKeepsTheSidebarWithinItsLimits)
{
    struct Case
    {
        int componentWidth, distance, expected;
    };
    // The upper limit moves with the window: the 1000-pixel drag stops at 550 in 1100, at 340 in
    // 600 and at 560 in 1400.
    const Case cases[] = { { 1100, -1000, 280 },
                           { 1100, 120, 480 },
                           { 1100, 1000, 550 },
                           { 600, 1000, 340 },
                           { 1400, 1000, 560 } };

    auto* handle = component.getSidebarHandle();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.componentWidth) + " by " + juce::String (c.distance));
        component.setSize (c.componentWidth, 700);
        // Resets to 360 so that no row inherits the width the previous drag left behind.
        handle->onDoubleClick();
        ASSERT_EQ (component.getSidebarWidth(), 360);

        handle->onDragStart();
        // Distances count from the drag's start, not from the previous call. For 120, the calls
        // pass 60 and then 120, ending at 360 + 120 = 480; summing them would give 540.
        handle->onDrag (c.distance / 2);
        handle->onDrag (c.distance);
        EXPECT_EQ (component.getSidebarWidth(), c.expected);
    }

    // A double-click puts it back whatever the width.
    handle->onDoubleClick();
    EXPECT_EQ (component.getSidebarWidth(), 360);
}

TEST_F (MainComponentLayoutTest, HandlePaintsHoverAndDragStates)
{
    auto* handle = component.getSidebarHandle();
    EXPECT_EQ (handle->getTooltip(), "Drag to resize Agent sidebar (double-click to reset)");
    EXPECT_EQ (handle->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    const auto centreColour = [&]
    {
        // Scale 1.0 keeps image pixels equal to component coordinates. The snapshot paints the
        // handle anew, so no pending repaint has to be awaited.
        const auto image = handle->createComponentSnapshot (handle->getLocalBounds(), true, 1.0f);
        return image.getPixelAt (handle->getWidth() / 2, handle->getHeight() / 2).getARGB();
    };

    component.setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (component);
    const auto idle = centreColour();

    // The pointer comes to rest on the handle, then moves off it into the sidebar beside it.
    const auto middle = handle->getLocalBounds().getCentre();
    testsupport::UserInput::moveTo (*handle, middle);
    ASSERT_TRUE (testsupport::runUntil ([&] { return handle->isHovered(); }));
    EXPECT_NE (centreColour(), idle);

    // The position is relative to the handle, so going 40 left of its middle gives a point outside
    // it.
    testsupport::UserInput::moveTo (*handle, middle - juce::Point<int> (40, 0));
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! handle->isHovered(); }));
    EXPECT_EQ (centreColour(), idle);
}

TEST_F (MainComponentLayoutTest, DockedPanelsShareTheWorkspaceColumn)
{
    component.setSize (1100, 700);
    // Taken before any panel opens, as the reference for the shared column.
    const auto full = component.getWorkspaceBounds();

    struct Case
    {
        int kind;
        juce::Component* panel;
    };
    const Case cases[] = { { MainComponent::mixerDock, component.getMixer() },
                           { MainComponent::fxChainDock, component.getFxChainPanel() },
                           { MainComponent::takeLanesDock, component.getTakeLanePanel() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // Panels are opened in turn without closing the previous one, so the newest must take over
        // the bottom of the column.
        component.openToolWindow (c.kind);
        EXPECT_TRUE (component.isToolPanelShowing (c.kind));
        EXPECT_TRUE (c.panel->isVisible());
        EXPECT_EQ (c.panel->getBottom(), full.getBottom());
        // The gap between workspace and panel is one margin. With the column ending at 668, a
        // 140-high panel starts at 528 and the workspace ends at 520.
        EXPECT_EQ (component.getWorkspaceBounds().getBottom() + component.getMargin(), c.panel->getY());
    }

    // The take lanes drawer with no lanes is 140 high; the same id again folds it away.
    EXPECT_EQ (component.getTakeLanePanel()->getHeight(), 140);
    component.openToolWindow (MainComponent::takeLanesDock);
    EXPECT_FALSE (component.isToolPanelShowing (MainComponent::takeLanesDock));
    // Getting the full column back also shows that the mixer and FX chain opened earlier no longer
    // take up space.
    EXPECT_EQ (component.getWorkspaceBounds(), full);

    for (const int id : { 0, 1, 3, 6, 7, 8, 9, -1 })
        EXPECT_FALSE (component.isToolPanelShowing (id)) << id;
}

TEST_F (MainComponentLayoutTest, AFreshWindowHasNothingToSaveAndFourMixerStrips)
{
    // Building the window must not count as an edit by itself.
    EXPECT_FALSE (appState.modified);
    EXPECT_FALSE (appState.getProjectState().isDirty());
    EXPECT_EQ (component.getMixer()->getStripNames(),
               juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4" }));
}

TEST (MainComponentTracklessProject, GivesTheMixerFourNamedStrips)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;

    auto mixerNode = appState.getProjectState().getMixerNode();

    // Runs backwards because removing a child shifts the indices of those after it. Children of
    // other types stay, and the null undo manager keeps the removals out of the undo history.
    for (int i = mixerNode.getNumChildren(); --i >= 0;)
        if (mixerNode.getChild (i).hasType (Project::IDs::TRACK))
            mixerNode.removeChild (i, nullptr);

    MainComponent component (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    EXPECT_EQ (component.getMixer()->getStripNames(),
               juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4" }));
    // Supplying the four strips for an empty mixer must not leave the project dirty.
    EXPECT_FALSE (appState.getProjectState().isDirty());
}
