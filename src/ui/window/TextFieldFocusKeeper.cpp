#include "ui/window/TextFieldFocusKeeper.h"

#include "util/ThreadChecks.h"

namespace UI
{
namespace
{
/** How long after the click the display's late hand-back may still arrive. */
constexpr juce::uint32 handBackWindowMs = 3000;
/** How long a window manager may take to give the keyboard to another window of its own choice. */
constexpr int closedWindowCheckMs = 250;

juce::TextEditor* editableFieldAt (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (c))
            return editor->isEnabled() && ! editor->isReadOnly() ? editor : nullptr;

    return nullptr;
}
} // namespace

TextFieldFocusKeeper::TextFieldFocusKeeper()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TextFieldFocusKeeper::~TextFieldFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void TextFieldFocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    auto* field = editableFieldAt (e.originalComponent);

    // A click on a part that takes no keyboard makes the framework hand it to the first child of a
    // parent that does, often a search field far from the click: typed keys then vanish in it. The
    // keyboard stays where it was instead. (Focus callbacks come later, so lastFocused is still the
    // focus from before this click.)
    if (field == nullptr)
    {
        auto* now = juce::Component::getCurrentlyFocusedComponent();
        auto* before = lastFocused.getComponent();

        if (now != nullptr && now != before && editableFieldAt (now) != nullptr)
        {
            if (before != nullptr && before->isShowing() && before->getTopLevelComponent() == now->getTopLevelComponent())
                before->grabKeyboardFocus();
            else if (auto* top = now->getTopLevelComponent(); top != nullptr && top->getWantsKeyboardFocus())
                top->grabKeyboardFocus();
        }
    }

    // The window did not hold the keyboard at the click when the last focus seen was in another
    // window (a dialog or tool window, gone or not) or the application had none: the display's
    // focus-in for this window comes after the click, and its hand-back follows. Without a window
    // manager no focus-in comes before the user clicks, however long ago the dialog closed.
    const auto* before = lastFocused.getComponent();
    const bool handBackDue = windowLostFocus || ! juce::Process::isForegroundProcess() || before == nullptr
                             || (field != nullptr && before->getTopLevelComponent() != field->getTopLevelComponent());

    // A click decides where the keyboard goes from now on.
    regainedWindow = nullptr;

    // Any other click moves the keyboard as that click does.
    clickedField = handBackDue ? field : nullptr;
    clickTime = juce::Time::getMillisecondCounter();
}

void TextFieldFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr)
    {
        // The window let go of the keyboard; the framework gives it back to this one later.
        if (! windowLostFocus)
            focusBeforeLoss = lastFocused;

        windowLostFocus = true;
        startTimer (closedWindowCheckMs);
        return;
    }

    auto* field = clickedField.getComponent();

    // The click's own focus change; the hand-back may still follow.
    if (field != nullptr && focused == field)
        return;

    // The hand-back goes to what held the keyboard in this window when it lost it; that is
    // unknown when what let go of the keyboard was another window of the application.
    const auto* lost = focusBeforeLoss.getComponent();

    if (lost != nullptr && field != nullptr && lost->getTopLevelComponent() != field->getTopLevelComponent())
        lost = nullptr;

    const bool staleHandBack = field != nullptr && focused != field && (lost == nullptr || focused == lost)
                               && field->isShowing() && field->getPeer() == focused->getPeer()
                               && juce::Time::getMillisecondCounter() - clickTime < handBackWindowMs;

    windowLostFocus = false;
    focusBeforeLoss = nullptr;
    clickedField = nullptr;

    if (staleHandBack)
    {
        field->grabKeyboardFocus();
        return;
    }

    if (handBackToWindowItself (*focused))
        return;

    lastFocused = focused;
}

bool TextFieldFocusKeeper::handBackToWindowItself (juce::Component& focused)
{
    auto* window = focused.getTopLevelComponent();
    auto* previous = lastFocused.getComponent();
    const auto now = juce::Time::getMillisecondCounter();

    heldInWindow.removeIf ([] (const Held& h) { return h.window == nullptr || h.component == nullptr; });

    const auto memoryOf = [this] (juce::Component* w) -> Held*
    {
        for (auto& h : heldInWindow)
            if (h.window == w)
                return &h;

        return nullptr;
    };

    // The keyboard comes into this window from another one (or from none): the display's focus-in
    // for it may still be on its way.
    if (previous == nullptr || previous->getTopLevelComponent() != window)
    {
        regainedWindow = window;
        regainTime = now;

        if (previous != nullptr)
            windowBefore = previous->getTopLevelComponent();
    }

    // The framework's late focus-in gives the keyboard to what held it when the window last lost
    // the display's focus, which is out of date when another window of the application took the
    // keyboard first: often the window itself, whose keys are the single-key shortcuts. Without a
    // click since, the keyboard stays with what last held it in this window.
    if (&focused == window && regainedWindow == window && now - regainTime < handBackWindowMs)
    {
        if (auto* held = memoryOf (window); held != nullptr && held->component->isShowing()
                                            && held->component->getWantsKeyboardFocus())
        {
            regainedWindow = nullptr;
            held->component->grabKeyboardFocus();
            return true;
        }
    }

    if (&focused != window)
    {
        if (auto* held = memoryOf (window))
            held->component = &focused;
        else
            heldInWindow.add ({ window, &focused });
    }

    return false;
}
void TextFieldFocusKeeper::timerCallback()
{
    stopTimer();

    // Something has the keyboard again, or the window that let go of it is still open (maybe
    // minimised): the user went to another application, which keeps the keyboard.
    auto* closed = lastFocused.getComponent();

    if (juce::Component::getCurrentlyFocusedComponent() != nullptr
        || (closed != nullptr && closed->getTopLevelComponent()->isVisible()))
        return;

    auto* owner = windowBefore.getComponent();

    if (owner == nullptr || ! owner->isShowing() || owner->getPeer() == nullptr || owner->getPeer()->isMinimised())
        return;

    owner->toFront (true);

    for (auto& h : heldInWindow)
    {
        if (h.window == owner && h.component != nullptr && h.component->isShowing())
        {
            h.component->grabKeyboardFocus();
            return;
        }
    }

    if (owner->getWantsKeyboardFocus())
        owner->grabKeyboardFocus();
}
} // namespace UI
