#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One category of the instrument library as its tab shows it. */
struct CategoryInfo
{
    juce::String id;
    juce::String displayName;
    /** Read from the backend; not shown. */
    juce::String icon;
    juce::StringArray subcategories;
    /** Shown in the tab when above 0. */
    int count = 0;
};

/** A category from one member of the scan result's "categories" object; a value that is not an
    object gives the defaults, with the id as the display name. */
CategoryInfo parseCategoryInfo (const juce::String& name, const juce::var& value);

/** The nine categories the instrument library shows before a scan, in tab order. */
juce::Array<CategoryInfo> getDefaultCategories();

/**
    The instrument library's strip of category tabs, one switched on. A click on a tab selects its
    category and tells the listeners; the bar switching a tab on by itself never does. Message thread.
*/
class CategoryTabBar : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void categorySelected (const juce::String& categoryId) = 0;
    };

    CategoryTabBar() = default;

    /** Replaces the tabs; the selected category stays when it is still there, else the first is. */
    void setCategories (const juce::Array<CategoryInfo>& categories);
    /** Switches the tab of that id on without telling anyone; an unknown id is only stored. */
    void setSelectedCategory (const juce::String& id);
    const juce::String& getSelectedCategory() const noexcept { return selectedId; }

    int getNumTabs() const noexcept { return tabs.size(); }
    juce::TextButton* getTab (int index) const noexcept { return tabs[index]; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void layoutTabs();

    juce::Array<CategoryInfo> categories;
    juce::String selectedId;
    juce::OwnedArray<juce::TextButton> tabs;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryTabBar)
};
