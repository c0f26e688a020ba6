#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** The one place for notices the user must read (a file set aside at start, a list that could not
    be read, an address to copy): each stays, the oldest first, until the user has read it and
    pressed OK, whatever the status line says meanwhile. Hidden while there is none. Message thread
    only. */
class NoticeArea : public juce::Component
{
public:
    NoticeArea();

    /** Keeps the notice until it is read; the same text while it is still kept is kept once. */
    void addNotice (const juce::String& text);
    /** A notice that follows one matter (a backend that ended, the backend's errors): while one
        under this key is still kept, its text is replaced where it stands, else it is added. */
    void putNotice (const juce::String& key, const juce::String& text);
    bool hasNotice (const juce::String& key) const { return key.isNotEmpty() && keys.contains (key); }

    int getNumNotices() const noexcept { return notices.size(); }
    const juce::StringArray& getNotices() const noexcept { return notices; }
    /** The notice showing now, the oldest unread one. */
    juce::String getShownNotice() const { return notices[0]; }
    juce::Button& getReadButton() noexcept { return readButton; }

    /** The height that shows the notice showing now whole at the width, wrapped onto as many
        lines as it takes up to `maximumHeight`; past that the notice scrolls. */
    int getHeightFor (int width, int maximumHeight);

    /** A notice came or went: the owner may lay out again. */
    std::function<void()> onChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void markShownAsRead();
    void refresh();
    juce::Rectangle<int> textArea (juce::Rectangle<int> bounds) const;

    juce::StringArray notices;
    juce::StringArray keys; // beside each notice; empty for one added without a key
    // Read-only text the user can select, so a path or address in a notice can be copied.
    juce::TextEditor text;
    juce::Label count;
    juce::TextButton readButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeArea)
};
} // namespace UI
