/*
 * Reads and supplies the library categories and shows them as a row of tabs. setCategories
 * rebuilds the tabs, restores the selection and lays them out, so a tab and its category share an
 * index. A click stores the id and then calls the listeners, while a selection made by code
 * switches the tab silently.
 */
#include "ui/library/CategoryTabBar.h"

#include "ui/library/InstrumentCardStyle.h"

#include <cmath>

CategoryInfo parseCategoryInfo (const juce::String& name, const juce::var& value)
{
    CategoryInfo info;
    info.id = name;
    info.displayName = name;

    if (value.getDynamicObject() == nullptr)
        return info;

    // Each missing property has its own default, so a partly filled object still gives a usable
    // category. A "subcategories" value that is no array leaves the list empty.
    info.displayName = value.getProperty ("display_name", name).toString();
    info.icon = value.getProperty ("icon", {}).toString();
    info.count = (int) value.getProperty ("count", 0);

    if (const auto* list = value.getProperty ("subcategories", {}).getArray())
        for (const auto& element : *list)
            info.subcategories.add (element.toString());

    return info;
}

juce::Array<CategoryInfo> getDefaultCategories()
{
    const auto make = [] (const char* id, const char* name, juce::StringArray subcategories)
    {
        CategoryInfo info;
        info.id = id;
        info.displayName = name;
        info.subcategories = std::move (subcategories);
        return info;
    };

    return { make ("drums", "Drums", { "kicks", "snares", "hihats", "claps", "808s" }),
             make ("bass", "Bass", { "808", "sub", "reese", "pluck" }),
             make ("guitar", "Guitar", { "electric", "acoustic", "riff", "power_chord" }),
             make ("keys", "Keys", { "piano", "organ", "rhodes" }),
             make ("synths", "Synths", { "lead", "pad", "pluck", "arp" }),
             make ("strings", "Strings", { "violin", "cello", "ensemble" }),
             make ("fx", "FX", { "riser", "impact", "texture", "foley" }),
             make ("ethiopian", "Ethiopian", { "masinko", "krar", "washint", "kebero" }),
             make ("other", "Other", { "misc", "uncategorized" }) };
}

void CategoryTabBar::setCategories (const juce::Array<CategoryInfo>& newCategories)
{
    categories = newCategories;
    tabs.clear();

    for (const auto& category : categories)
    {
        // A count of 12 gives "Drums  12"; 0 gives just "Drums".
        auto* tab = tabs.add (new juce::TextButton (category.count > 0 ? category.displayName + "  " + juce::String (category.count)
                                                                       : category.displayName));
        // Tabs with the same group id under one parent switch each other off, which keeps a single
        // tab on.
        tab->setRadioGroupId (1);
        tab->setClickingTogglesState (true);
        tab->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303036));
        tab->setColour (juce::TextButton::buttonOnColourId, categoryColourFor (category.id).withAlpha ((juce::uint8) 0x73));
        tab->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa6a6b2));
        tab->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe6e6ec));

        const auto id = category.id;
        tab->onClick = [this, tab, id]
        {
            // The radio group switching the previous tab off also calls its click handler.
            if (! tab->getToggleState())
                return;

            // Stored before the call, so a listener that asks getSelectedCategory gets the new id.
            selectedId = id;
            listeners.call ([&id] (Listener& l) { l.categorySelected (id); });
        };
        addAndMakeVisible (tab);
    }

    if (! tabs.isEmpty())
    {
        int index = 0;
        // Also picks up an id that setSelectedCategory stored before its tab existed. If no
        // category has the id, the first replaces it, and listeners are not told.
        while (index < categories.size() && categories.getReference (index).id != selectedId)
            ++index;

        if (index == categories.size())
        {
            index = 0;
            selectedId = categories.getReference (0).id;
        }

        tabs[index]->setToggleState (true, juce::dontSendNotification);
    }

    // Replacing tabs does not change the bar's size, so resized would not run and the new tabs
    // would have no bounds.
    layoutTabs();
}

// With an unknown id the old tab stays on, although getSelectedCategory already returns the new
// id.
void CategoryTabBar::setSelectedCategory (const juce::String& id)
{
    selectedId = id;

    for (int i = 0; i < categories.size(); ++i)
    {
        if (categories.getReference (i).id == id)
        {
            tabs[i]->setToggleState (true, juce::dontSendNotification);
            return;
        }
    }
}

// Scales the text widths so that the tabs fill the bar. Natural widths 64, 80 and 96 in a bar of
// 500 leave 480 for 240, a scale of 2: the tabs get 128, 160 and 192.
void CategoryTabBar::layoutTabs()
{
    const int n = tabs.size(), width = getWidth();
    if (n == 0 || width <= 0)
        return;

    const juce::Font font (12.5f);
    juce::Array<int> natural;
    int sum = 0;

    for (auto* tab : tabs)
    {
        const int w = juce::jmax (64, (int) std::ceil (font.getStringWidthFloat (tab->getButtonText())) + 18);
        natural.add (w);
        sum += w;
    }

    const auto available = (double) juce::jmax (width - 4 * n - 8, 1);
    const double scale = sum > 0 ? available / sum : 1.0;
    int x = 6;

    for (int i = 0; i < n; ++i)
    {
        // The last tab runs to 6 pixels from the right edge and so absorbs the rounding of the
        // others. The minimum widths win on a narrow bar, where tabs run past the edge.
        const int w = i == n - 1 ? juce::jmax (width - x - 6, 48) : juce::roundToInt (natural[i] * scale);
        tabs[i]->setBounds (x, 3, juce::jmax (w, 40), juce::jmax (getHeight() - 6, 20));
        x += w + 4;
    }
}

void CategoryTabBar::resized() { layoutTabs(); }

void CategoryTabBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff252526));
    g.setColour (juce::Colour (0xff34343a));
    g.drawLine (0.0f, (float) getHeight() - 1.0f, (float) getWidth(), (float) getHeight() - 1.0f, 1.0f);
}
