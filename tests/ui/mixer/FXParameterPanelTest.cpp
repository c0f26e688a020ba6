/*
 * Exercises an FXParameterPanel inside a plain parent window: what it shows for a unit, how its
 * controls report changes, and how its grid is laid out. A test hands the panel a unit through
 * showModule, then works a control by mouse or by setting a slider, and reads labels, the panel's
 * own copy of the unit and the recorded reports. Controls are addressed by index, so the tests
 * depend on the order of each type's parameters.
 */
#include "ui/mixer/FXParameterPanel.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using testsupport::UserInput;

namespace
{
/** Every report as "changing id value" or "committed id value". */
struct Reports : FXParameterPanel::Listener
{
    juce::StringArray calls;
    // Runs inside the panel's own callback, after the report has been recorded, which lets a test
    // act on the panel in the middle of a change.
    std::function<void()> onChanging;

    void parameterCommitted (const juce::String&, const juce::String& id, float value) override
    {
        // Three fixed decimals let values be compared as exact text, such as "0.000" or "1.000".
        calls.add ("committed " + id + " " + juce::String (value, 3));
    }

    void parameterChanging (const juce::String&, const juce::String& id, float value) override
    {
        calls.add ("changing " + id + " " + juce::String (value, 3));

        if (onChanging != nullptr)
            onChanging();
    }

    // Gesture starts stay out of the record, so the exact lists hold changing and committed
    // reports alone.
    void parameterGestureStarted() override {}

    // Matches by prefix: "committed" counts commits of any parameter, "changing drive_db" the live
    // values of one.
    int count (const juce::String& kind) const
    {
        int n = 0;

        for (const auto& call : calls)
            n += call.startsWith (kind) ? 1 : 0;

        return n;
    }
};

// Type and parameters are stored exactly as given, without alias lookup or defaults, so whatever
// is resolved or filled in later is the panel's work.
FXUnit unitOf (const juce::String& type, const juce::String& name, std::map<juce::String, float> parameters = {})
{
    FXUnit unit;
    unit.id = makeFxUnitId();
    unit.type = type;
    unit.displayName = name;
    unit.parameters = std::move (parameters);
    return unit;
}

class FXParameterPanelTest : public ::testing::Test
{
protected:
    FXParameterPanelTest()
    {
        // Held by pointer so that a test can delete the panel early, while the window and the
        // record live on.
        panel = std::make_unique<FXParameterPanel>();
        panel->addListener (&reports);
        panel->setBounds (0, 0, 1084, 140);
        window.setSize (1084, 140);
        window.addAndMakeVisible (*panel);
    }

    ~FXParameterPanelTest() override
    {
        // The panel may already be gone. If it is alive it must let go of reports here, because
        // reports is declared last and is destroyed first.
        if (panel != nullptr)
            panel->removeListener (&reports);
    }

    juce::Component window;
    std::unique_ptr<FXParameterPanel> panel;
    Reports reports;
};
} // namespace

TEST_F (FXParameterPanelTest, ShowsTheUnitsTitleStatusAndEveryParameterAtItsValue)
{
    EXPECT_EQ (panel->getTitleText(), "Select an effect module above to edit parameters");
    // With no unit shown there is nothing to bypass, so the status stays empty. The same call
    // further down, with a unit shown, gives "Bypassed".
    panel->setModuleActive (false);
    EXPECT_EQ (panel->getStatusText(), "");

    // "Comp" is an alias and just one parameter is given. The panel has to resolve the type to CMP
    // and fill in the other four, such as the threshold at -18 dB.
    panel->showModule (unitOf ("Comp", "Glue Comp", { { "ratio", 8.0f } }));
    EXPECT_EQ (panel->getTitleText(), "Glue Comp (CMP) Inspector");
    EXPECT_EQ (panel->getStatusText(), "Active | Real-time atomic DSP");
    ASSERT_EQ (panel->getNumControls(), 5);
    EXPECT_EQ (panel->getValueLabel (1)->getText(), "8.0:1");
    EXPECT_EQ (panel->getValueLabel (0)->getText(), "-18.0 dB");

    // The shown copy holds every parameter of its set; nothing is reported for that.
    EXPECT_EQ (panel->getShownModule().parameters.size(), 5u);
    EXPECT_FLOAT_EQ (panel->getCurrentValue ("threshold", 0.0f), -18.0f);
    EXPECT_TRUE (reports.calls.isEmpty());

    panel->setModuleActive (false);
    EXPECT_EQ (panel->getStatusText(), "Bypassed");
    EXPECT_GT (panel->getGraphArea().getWidth(), 0.0f);
    // The graph's title is made from the unit's display name in capitals, not from its type.
    EXPECT_EQ (panel->getGraph().getTitle(), "GLUE COMP CURVE");

    panel->clearModule();
    EXPECT_EQ (panel->getNumControls(), 0);
    EXPECT_TRUE (panel->getGraphArea().isEmpty());
}

TEST_F (FXParameterPanelTest, AStoredDeltaModeShowsTheDeltaToggleOn)
{
    // The value is stored under "delta_mode", but the panel has to show it on its "delta" control
    // and hold it under that id.
    panel->showModule (unitOf ("clipper", "Clip", { { "delta_mode", 1.0f } }));
    auto* delta = dynamic_cast<juce::TextButton*> (panel->getControl (3));
    ASSERT_NE (delta, nullptr);
    EXPECT_EQ (delta->getButtonText(), "DELTA");
    EXPECT_TRUE (delta->getToggleState());
    EXPECT_FLOAT_EQ (panel->getShownModule().parameters.at ("delta"), 1.0f);
    EXPECT_EQ (panel->getGraph().getTitle(), juce::String::fromUTF8 ("CLIP \xce\x94 DELTA"));
}

TEST_F (FXParameterPanelTest, DragsReportLiveValuesAndCommitOnceWhileClicksCommitAtOnce)
{
    UserInput::showOnDesktop (window);
    panel->showModule (unitOf ("clipper", "Clip"));
    auto* drive = panel->getControl (0);
    ASSERT_NE (dynamic_cast<juce::Slider*> (drive), nullptr);

    // An upward drag of 40 px raises the knob from its default of 0 dB, hence the positive value
    // and the "+" in its label.
    UserInput::drag (*drive, { 0, -40 });
    EXPECT_GT (reports.count ("changing drive_db"), 2);
    // Many live values but a single commit for the whole gesture, and the commit comes last.
    ASSERT_EQ (reports.count ("committed"), 1) << reports.calls.joinIntoString ("\n");
    EXPECT_TRUE (reports.calls[reports.calls.size() - 1].startsWith ("committed drive_db"));
    EXPECT_GT (panel->getCurrentValue ("drive_db", 0.0f), 0.0f);
    EXPECT_TRUE (panel->getValueLabel (0)->getText().startsWith ("+"));
    testsupport::writeSnapshot (window, "fx_parameter_panel_clipper");

    reports.calls.clear();
    UserInput::doubleClick (*drive);
    // A double-click returns the knob to its default, reported as exactly one change and one
    // commit.
    EXPECT_EQ (reports.calls, juce::StringArray ({ "changing drive_db 0.000", "committed drive_db 0.000" }));

    reports.calls.clear();
    UserInput::click (*panel->getControl (4)); // the oversampling toggle
    EXPECT_EQ (reports.calls, juce::StringArray ({ "changing oversample 1.000", "committed oversample 1.000" }));
    EXPECT_EQ (dynamic_cast<juce::TextButton*> (panel->getControl (4))->getButtonText(), "2x");
}

TEST_F (FXParameterPanelTest, TheSoloChoiceCyclesThroughItsBands)
{
    UserInput::showOnDesktop (window);
    panel->showModule (unitOf ("multiband", "Split"));
    auto* solo = dynamic_cast<juce::TextButton*> (panel->getControl (8));
    ASSERT_NE (solo, nullptr);
    juce::StringArray texts;

    for (int i = 0; i < 4; ++i)
    {
        UserInput::click (*solo);
        texts.add (solo->getButtonText());
    }

    // The values run 1, 2, 3 and then wrap to 0, so ALL comes last although it is the first
    // choice.
    EXPECT_EQ (texts, juce::StringArray ({ "LO", "MID", "HI", "ALL" }));
    EXPECT_EQ (reports.count ("changing band_solo"), 4);
    EXPECT_EQ (reports.count ("committed band_solo"), 4);
    EXPECT_EQ (reports.calls[0], "changing band_solo 1.000");
    EXPECT_EQ (reports.calls[1], "committed band_solo 1.000");
}

TEST_F (FXParameterPanelTest, AListenerThatDeletesThePanelStopsTheCommit)
{
    panel->showModule (unitOf ("eq", "EQ"));
    // The listener has to be detached before the panel is destroyed. When this returns, control
    // goes back into code that was called by the deleted panel, so that code must notice the
    // deletion and not touch its members.
    reports.onChanging = [this]
    {
        panel->removeListener (&reports);
        panel.reset();
    };

    auto* slider = dynamic_cast<juce::Slider*> (panel->getControl (0));
    ASSERT_NE (slider, nullptr);
    // Synchronous notification runs the whole report, deletion included, inside this call. The
    // slider belongs to the panel, so its pointer is dead afterwards.
    slider->setValue (3.0, juce::sendNotificationSync);

    EXPECT_EQ (panel, nullptr);
    // The live value arrived, but no commit may follow it.
    EXPECT_EQ (reports.calls, juce::StringArray ({ "changing low_gain 3.000" }));
}

// Row choice and the smallest cells and knobs, at several panel widths.
TEST_F (FXParameterPanelTest, TheGridTakesTwoRowsForManyParametersOrANarrowArea)
{
    struct Case
    {
        const char* type;
        int width;
        bool twoRows;
    };

    // The first three types take two rows even at 1400 px. Saturation fits one row at 1084 px but
    // not at 400, while the limiter still fits at 400.
    const Case cases[] = {
        { "clipper", 1400, true },  { "transient", 1400, true }, { "multiband", 1400, true },
        { "saturation", 1084, false }, { "saturation", 400, true }, { "limiter", 400, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.width));
        panel->setSize (c.width, 140);
        panel->showModule (unitOf (c.type, c.type));
        const int n = panel->getNumControls();
        const auto first = panel->getControl (0)->getBounds(), last = panel->getControl (n - 1)->getBounds();
        // A second row is recognised by the last control's centre lying below the bottom edge of
        // the first control.
        EXPECT_EQ (last.getCentreY() > first.getBottom(), c.twoRows);
    }

    // Far too little room for this unit's controls, which forces the layout down to its lower
    // limits: knobs of 28 px and cells of 52 px.
    panel->setSize (200, 60);
    panel->showModule (unitOf ("clipper", "Tiny"));

    for (int i = 0; i < panel->getNumControls(); ++i)
    {
        // Toggles are buttons and fail this cast, so the knob limit is checked on sliders alone.
        if (auto* knob = dynamic_cast<juce::Slider*> (panel->getControl (i)))
        {
            EXPECT_GE (knob->getWidth(), 28);
        }
    }

    EXPECT_GE (panel->getControl (1)->getX() - panel->getControl (0)->getX(), 52);
}
