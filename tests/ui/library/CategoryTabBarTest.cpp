#include "ui/library/CategoryTabBar.h"

#include "app/AppLookAndFeel.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : CategoryTabBar::Listener
{
    void categorySelected (const juce::String& id) override { selected.add (id); }
    juce::StringArray selected;
};

juce::StringArray tabTexts (const CategoryTabBar& bar)
{
    juce::StringArray texts;
    for (int i = 0; i < bar.getNumTabs(); ++i)
        texts.add (bar.getTab (i)->getButtonText() + (bar.getTab (i)->getToggleState() ? "*" : ""));
    return texts;
}

/** The bar at the browser's size, on the desktop, with a listener. */
class CategoryTabBarTest : public ::testing::Test
{
protected:
    CategoryTabBarTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        bar.setSize (860, 36);
        bar.addListener (&recorder);
    }
    ~CategoryTabBarTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    AppLookAndFeel lookAndFeel;
    CategoryTabBar bar;
    Recorder recorder;
};
} // namespace

TEST_F (CategoryTabBarTest, TheDefaultTabsShareTheWidthAndAClickSelectsAndTells)
{
    bar.setCategories (getDefaultCategories());
    EXPECT_EQ (tabTexts (bar).joinIntoString (","), "Drums*,Bass,Guitar,Keys,Synths,Strings,FX,Ethiopian,Other");
    EXPECT_EQ (bar.getSelectedCategory(), "drums");
    EXPECT_TRUE (recorder.selected.isEmpty()); // the bar's own choice tells nobody

    // Six pixels at each end, four between tabs, the last taking what is left.
    EXPECT_EQ (bar.getTab (0)->getX(), 6);
    for (int i = 1; i < bar.getNumTabs(); ++i)
        EXPECT_EQ (bar.getTab (i)->getX(), bar.getTab (i - 1)->getRight() + 4) << i;
    EXPECT_EQ (bar.getTab (8)->getRight(), 860 - 6);
    EXPECT_EQ (bar.getTab (0)->getBounds().getHeight(), 30);
    EXPECT_GT (bar.getTab (7)->getWidth(), bar.getTab (6)->getWidth()); // "Ethiopian" is wider than "FX"

    testsupport::UserInput::showOnDesktop (bar);
    testsupport::UserInput::click (*bar.getTab (3));
    EXPECT_EQ (recorder.selected, juce::StringArray ("keys"));
    EXPECT_EQ (bar.getSelectedCategory(), "keys");
    EXPECT_EQ (tabTexts (bar).joinIntoString (","), "Drums,Bass,Guitar,Keys*,Synths,Strings,FX,Ethiopian,Other");

    // The tab that is on tells again (clicked away from the first click, so no double click).
    testsupport::UserInput::click (*bar.getTab (3), { 10, 10 });
    EXPECT_EQ (recorder.selected, juce::StringArray ({ "keys", "keys" }));
    testsupport::writeSnapshot (bar, "CategoryTabBar_defaults");

    // Too narrow: widths shrink, but never below 40 pixels.
    bar.setSize (300, 36);
    for (int i = 0; i < bar.getNumTabs(); ++i)
        EXPECT_GE (bar.getTab (i)->getWidth(), 40) << i;
}

TEST_F (CategoryTabBarTest, NewCategoriesKeepOrResetTheSelectionAndShowCounts)
{
    const auto result = util::parseJson (R"({"bass": {"display_name": "Bass", "count": 7, "subcategories": ["808", 3]},
                                             "keys": {"count": 0}, "fx": "not an object"})");
    juce::Array<CategoryInfo> categories;
    for (const auto& member : result.getDynamicObject()->getProperties())
        categories.add (parseCategoryInfo (member.name.toString(), member.value));

    EXPECT_EQ (categories[0].subcategories.joinIntoString (","), "808,3");
    EXPECT_EQ (categories[2].displayName, "fx");

    bar.setCategories (getDefaultCategories());
    bar.setSelectedCategory ("keys");
    bar.setCategories (categories);
    EXPECT_EQ (tabTexts (bar).joinIntoString (","), "Bass  7,keys*,fx");

    // An id no tab has is stored, and the tab that was on stays on.
    bar.setSelectedCategory ("strings");
    EXPECT_EQ (bar.getSelectedCategory(), "strings");
    EXPECT_EQ (tabTexts (bar).joinIntoString (","), "Bass  7,keys*,fx");

    // Categories without it: the first becomes selected, quietly.
    categories.remove (1);
    bar.setCategories (categories);
    EXPECT_EQ (bar.getSelectedCategory(), "bass");
    EXPECT_EQ (tabTexts (bar).joinIntoString (","), "Bass  7*,fx");

    bar.setCategories ({});
    EXPECT_EQ (bar.getNumTabs(), 0);
    EXPECT_EQ (bar.getSelectedCategory(), "bass");
    EXPECT_TRUE (recorder.selected.isEmpty());
}
