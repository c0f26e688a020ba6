/*
 * Plays the user's part in a file dialog: it waits for the dialog to show, points its browser at
 * the file, waits for the folder list, clicks the action button and waits for the dialog to close.
 * Each of the three waits gets the full timeout, so with 20000 ms a call can take about a minute
 * before it fails.
 */
#include "support/FileDialogAnswer.h"

#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

namespace testsupport
{
namespace
{
juce::FileChooserDialogBox* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
            return box;

    return nullptr;
}

// Searches depth first, testing a child before its own children; the root itself is not tested,
// and an empty matcher accepts the first child of the type.
template <typename Type>
Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child); c != nullptr && (matches == nullptr || matches (*c)))
            return c;

        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }

    return nullptr;
}
} // namespace

bool answerFileDialog (const juce::File& chosen, int timeoutMs)
{
    juce::FileChooserDialogBox* box = nullptr;

    // The condition also stores the dialog it finds, so box is not null past this point.
    if (! runUntil ([&] { return (box = openDialog()) != nullptr; }, timeoutMs))
        return false;

    auto* browser = findChild<juce::FileBrowserComponent> (*box);

    if (browser == nullptr)
        return false;

    browser->setRoot (chosen.getParentDirectory());
    browser->setFileName (chosen.getFileName());

    // The chooser reads the folder on a thread of its own; the hand goes on once the list is in.
    if (auto* shown = browser->getDisplayComponent(); shown != nullptr
        && ! runUntil ([shown] { return ! shown->directoryContentsList.isStillLoading(); }, timeoutMs))
        return false;

    if (! handlePostedMessages())
        return false;

    // The action button is the enabled one that is neither Cancel nor the new-folder button.
    auto* action = findChild<juce::TextButton> (*box, [] (juce::TextButton& b)
                                                 { return b.isShowing() && b.getButtonText() != "Cancel"
                                                          && ! b.getButtonText().containsIgnoreCase ("folder"); });

    // A disabled button ends the attempt here instead of being clicked in vain.
    if (action == nullptr || ! action->isEnabled())
        return false;

    UserInput::click (*action);
    // Any modal component still open counts as unanswered, so a further question raised by the
    // click makes this false.
    return runUntil ([] { return openDialog() == nullptr
                              && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                     timeoutMs);
}
} // namespace testsupport
