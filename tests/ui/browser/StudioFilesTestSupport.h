#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/browser/RecentFilesPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace studiofilestest
{
/** Every request of the panel as one line. */
struct Requests : RecentFilesPanel::Listener
{
    juce::StringArray calls;
    std::function<void()> onOpen;

    void fileOpenRequested (const juce::File& f) override
    {
        calls.add ("open " + f.getFileName());

        if (onOpen != nullptr)
            onOpen();
    }
    void referenceAnalyzeRequested (const juce::File& f) override { calls.add ("analyze " + f.getFileName()); }
    void audioImportRequested (const juce::File& f, bool atPlayhead, bool copy) override
    {
        calls.add ("import " + f.getFileName() + " " + juce::String ((int) atPlayhead) + juce::String ((int) copy));
    }
    void masterReferenceAuditionRequested (const juce::File& f) override { calls.add ("audition " + f.getFileName()); }
    void chopToPadsRequested (const juce::File& f, int mode, bool editor) override
    {
        calls.add ("chop " + f.getFileName() + " " + juce::String (mode) + juce::String ((int) editor));
    }
};

inline juce::AlertWindow* findAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->getName() == title)
            return alert;

    return nullptr;
}

inline juce::AlertWindow* waitForAlert (const juce::String& title)
{
    testsupport::runUntil ([&title] { return findAlert (title) != nullptr; });
    return findAlert (title);
}

inline juce::String messageOf (juce::AlertWindow* alert)
{
    return alert != nullptr ? alert->getProperties()["message"].toString() : juce::String();
}

/** Presses the box's button with that text the way assistive input does, and waits for the box to go. */
inline bool answer (juce::AlertWindow* alert, const juce::String& buttonText)
{
    if (alert == nullptr)
        return false;

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == buttonText)
        {
            juce::Component::SafePointer<juce::AlertWindow> safe (alert);

            if (auto* handler = button->getAccessibilityHandler())
                handler->getActions().invoke (juce::AccessibilityActionType::press);

            return testsupport::runUntil ([&safe] { return safe == nullptr; });
        }

    return false;
}

/** Closes every message box left open, so none outlives its test. */
inline void closeAlerts()
{
    const auto anyLeft = []
    {
        auto& desktop = juce::Desktop::getInstance();
        bool found = false;

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            {
                alert->exitModalState (0);
                found = true;
            }

        return found;
    };

    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::runUntil ([&anyLeft] { return ! anyLeft(); });
}

inline void collectMenuItems (juce::Component& c, juce::Array<juce::Component*>& items)
{
    if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
        items.add (&c);

    for (auto* child : c.getChildren())
        collectMenuItems (*child, items);
}

/** The item components of the menus on screen, in order. */
inline juce::Array<juce::Component*> shownMenuItems()
{
    juce::Array<juce::Component*> items;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collectMenuItems (*desktop.getComponent (i), items);

    return items;
}

inline juce::StringArray shownMenuTexts()
{
    juce::StringArray texts;

    for (auto* item : shownMenuItems())
        texts.add (item->getAccessibilityHandler()->getTitle());

    return texts;
}

inline juce::Component* shownMenuItem (const juce::String& text)
{
    for (auto* item : shownMenuItems())
        if (item->getAccessibilityHandler()->getTitle() == text)
            return item;

    return nullptr;
}

/** Chooses a shown menu item the way assistive input does, through the item's press action. */
inline bool chooseMenuItem (const juce::String& text)
{
    auto* item = shownMenuItem (text);

    if (item == nullptr)
        return false;

    return item->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
}

/** Puts the display's pointer back where it was when one ends, where the tests after this one in
    the same process expect it. */
struct PointerPutBack
{
    ~PointerPutBack() { juce::Desktop::setMousePosition (pointerBefore); }

    const juce::Point<int> pointerBefore = juce::Desktop::getMousePosition();
};

/** Points the desktop Trash at a folder of the test for as long as it lives; no folder leaves
    XDG_DATA_HOME unset, as on a new account. */
class ScopedDataHome
{
public:
    explicit ScopedDataHome (const juce::File& folder)
    {
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = old, hadPrevious = true;

        if (folder == juce::File())
            ::unsetenv ("XDG_DATA_HOME");
        else
            ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataHome()
    {
        if (hadPrevious)
            ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

private:
    juce::String previous;
    bool hadPrevious = false;
};

/** A file with its modification time that many seconds before now. */
inline juce::File writeFile (const juce::File& file, int secondsAgo = 0, const juce::String& content = "x")
{
    file.getParentDirectory().createDirectory();

    // Written in place: a temporary sibling would need a longer name than some tests use.
    if (juce::FileOutputStream out (file); out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        out.writeText (content, false, false, nullptr);
    }

    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo));
    return file;
}

/** The panel's listing has caught up with the disk. */
inline bool waitForScan (RecentFilesPanel& panel, int entries)
{
    return testsupport::runUntil ([&] { return ! panel.isScanRunning() && panel.getAllEntries().size() == entries; }, 10000);
}

/** Puts the text into the search field and waits for the list to take it. */
inline bool searchFor (RecentFilesPanel& panel, const juce::String& text)
{
    panel.getSearchEditor().setText (text, true);
    return testsupport::runUntil ([&] { return panel.getSearchText() == text.trim(); });
}

/** A hand's click on a control, its window put on the desktop at its real size first. */
inline void click (juce::Component& control)
{
    if (auto* top = control.getTopLevelComponent(); ! top->isOnDesktop())
        testsupport::UserInput::showOnDesktop (*top);

    testsupport::UserInput::click (control);
}

/** A hand's click on a button, and a wait for what it should do. */
inline bool clickAndWait (juce::Button& button, const std::function<bool()>& done)
{
    click (button);
    return testsupport::runUntil (done);
}

/** The row of the visible entry with that file name; -1 when none. */
inline int rowOf (RecentFilesPanel& panel, const juce::String& fileName)
{
    for (int i = 0; i < panel.getNumVisibleEntries(); ++i)
        if (panel.getVisibleEntry (i).file.getFileName() == fileName)
            return i;

    return -1;
}
} // namespace studiofilestest
