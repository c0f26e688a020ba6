#include "support/ShownMenus.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

namespace testsupport
{
namespace
{
/** A popup menu's window holds its items as direct children with a title; the enabled ones have
    the menu-item role, the disabled ones and section headers none. */
bool isMenuWindow (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr
            && handler->getRole() == juce::AccessibilityRole::menuItem)
            return true;

    return false;
}

void collectItems (juce::Component& window, juce::Array<juce::Component*>& items)
{
    if (! isMenuWindow (window))
        return;

    for (auto* child : window.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && child->isShowing()
            && handler->getTitle().isNotEmpty())
            items.add (child);
}

juce::Array<juce::Component*> shownItems()
{
    juce::Array<juce::Component*> items;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            collectItems (*window, items);

    return items;
}
/** Clicks a shown item where it is on the screen; true once the menu has handed the choice to its
    owner and gone. */
bool chooseItem (juce::Component& item)
{
    if (! item.getAccessibilityHandler()->getActions().contains (juce::AccessibilityActionType::press))
        return false;

    // The menu's window goes once its owner has been handed the choice.
    juce::Component::SafePointer<juce::Component> menu (item.getTopLevelComponent());
    UserInput::click (item);
    return runUntil ([&menu] { return menu == nullptr; }, 30000);
}
} // namespace

juce::StringArray shownMenuItems()
{
    juce::StringArray texts;

    for (auto* item : shownItems())
        texts.add (item->getAccessibilityHandler()->getTitle());

    return texts;
}

ShownMenuItemState shownMenuItemState (const juce::String& text)
{
    for (auto* item : shownItems())
    {
        auto* handler = item->getAccessibilityHandler();

        if (handler->getTitle() == text)
            return { true, handler->getActions().contains (juce::AccessibilityActionType::press),
                     handler->getCurrentState().isChecked() };
    }

    return {};
}

bool waitForShownMenu (int timeoutMs)
{
    return runUntil ([] { return ! shownItems().isEmpty(); }, timeoutMs);
}

bool chooseShownMenuItem (const juce::String& text)
{
    // A hand waits until the item shows, then clicks it where it is on the screen.
    if (! runUntil ([&text] { return findShownMenuItem (text) != nullptr; }, 30000))
        return false;

    return chooseItem (*findShownMenuItem (text));
}

bool chooseShownMenuItems (const juce::StringArray& path)
{
    if (path.isEmpty())
        return false;

    // Each item is looked for in a menu window that opened after its parent's, since a parent's
    // menu may show an item of the same text (the current instrument, say).
    juce::Array<juce::Component*> earlier;
    const auto findNew = [&earlier] (const juce::String& text) -> juce::Component*
    {
        for (auto* item : shownItems())
            if (! earlier.contains (item->getTopLevelComponent()) && item->getAccessibilityHandler()->getTitle() == text)
                return item;

        return nullptr;
    };

    for (int i = 0;; ++i)
    {
        if (! runUntil ([&] { return findNew (path[i]) != nullptr; }, 30000))
            return false;

        auto* item = findNew (path[i]);

        if (i == path.size() - 1)
            return chooseItem (*item);

        // A parent's click chooses nothing: its submenu opens once the pointer has rested on it.
        for (auto* shown : shownItems())
            earlier.addIfNotAlreadyThere (shown->getTopLevelComponent());

        UserInput::click (*item);
    }
}

juce::StringArray menuPathTo (const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            if (auto inner = menuPathTo (*item.subMenu, itemId); ! inner.isEmpty())
            {
                inner.insert (0, item.text);
                return inner;
            }
        }
        else if (item.itemID == itemId)
        {
            return { item.text };
        }
    }

    return {};
}

bool openMenuBy (const std::function<void()>& press)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        press();

        if (waitForShownMenu (10000))
            return true;
    }

    return false;
}

bool chooseFromMenuOf (juce::Component& control, const juce::String& text)
{
    return openMenuBy ([&control] { UserInput::click (control); }) && chooseShownMenuItem (text);
}

bool chooseFromMenuOf (juce::Component& control, const std::function<juce::PopupMenu()>& shown, int itemId)
{
    if (! openMenuBy ([&control] { UserInput::click (control); }))
        return false;

    const auto path = menuPathTo (shown(), itemId);
    return ! path.isEmpty() && chooseShownMenuItems (path);
}

juce::Component* findShownMenuItem (const juce::String& text)
{
    for (auto* item : shownItems())
        if (item->getAccessibilityHandler()->getTitle() == text)
            return item;

    return nullptr;
}

juce::File writeSnapshotWithMenus (juce::Component& window, const juce::String& name)
{
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (image);
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* menu = desktop.getComponent (i);
            juce::Array<juce::Component*> items;

            if (menu == nullptr || menu == &window || ! menu->isShowing())
                continue;

            collectItems (*menu, items);

            if (items.isEmpty())
                continue;

            const auto at = menu->getScreenPosition() - window.getScreenPosition();
            g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), at.x, at.y);
        }
    }

    auto file = testOutputFolder().getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}

void dismissShownMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    runUntil ([] { return shownItems().isEmpty(); });
}
} // namespace testsupport
