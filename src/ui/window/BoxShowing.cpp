/*
 * Builds alert boxes off the desktop and shows them in a separate, later step. makeBox raises a
 * counter while the caller's function creates the box, which isBuildingBox reports, then takes the
 * box off the desktop. showBox puts it back, ties it to its owner and makes it modal; tellBox
 * chains the two for a one-button box.
 */
#include "ui/window/BoxShowing.h"

#include "ui/window/OwnerWindow.h"

namespace UI
{
namespace
{
// A count rather than a flag, so a box built inside another's make leaves isBuildingBox true until
// the outer one is finished.
int boxesBuilding = 0;
} // namespace

bool isBuildingBox() noexcept { return boxesBuilding > 0; }

juce::AlertWindow* makeBox (const std::function<juce::AlertWindow*()>& make)
{
    ++boxesBuilding;
    auto* box = make();
    --boxesBuilding;

    // Made on the desktop without a title bar (and not mapped); the title bar comes once it is off.
    box->removeFromDesktop();
    // Sent after the count has dropped, so a look and feel asked again now finds isBuildingBox()
    // false.
    box->sendLookAndFeelChange();
    return box;
}

juce::AlertWindow* makeBox (const juce::String& title,
                            const juce::String& message,
                            juce::MessageBoxIconType icon,
                            juce::Component* associated)
{
    return makeBox ([&] { return new juce::AlertWindow (title, message, icon, associated); });
}

void showBox (juce::TopLevelWindow& box,
              juce::ModalComponentManager::Callback* answered,
              bool deleteWhenDismissed,
              juce::Component* owner)
{
    // The owner hint goes before the map: a manager reads it then.
    if (!box.isOnDesktop())
        box.addToDesktop();

    if (owner != nullptr)
        setOwnerWindow (box, *owner);

    box.enterModalState (true, answered, deleteWhenDismissed);
}

void tellBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
              const juce::String& buttonText, juce::Component* associated, std::function<void()> closed)
{
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    auto* box = makeBox (
        [&] { return lf.createAlertWindow (title, message, buttonText, {}, {}, icon, 1, associated); });

    // The final true has the modal manager delete the box when it is dismissed, so no pointer is
    // kept here.
    showBox (*box,
             closed == nullptr
                 ? nullptr
                 : juce::ModalCallbackFunction::create ([closed = std::move (closed)] (int) { closed(); }),
             true);
}

void bringForward (juce::Component& window)
{
    if (window.isVisible())
        window.toFront (true);
}
} // namespace UI
