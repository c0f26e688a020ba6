/*
 * Checks the look and feel by drawing into off-screen ARGB images and reading back pixels, ink
 * heights or pixel counts. Most drawing tests call one draw method directly and pass states such
 * as hover and press as arguments, so they need neither a window nor a mouse. The last test lets a
 * whole component tree paint itself through the default look and feel instead. The fixture owns
 * the look and feel, and widgets that are given it are detached again before they go out of scope,
 * so nothing refers to it when it is destroyed.
 */
#include "app/AppLookAndFeel.h"

#include "support/TestSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // The image starts out fully transparent, so a pixel the callback leaves alone reads back as
    // alpha 0. Several tests use that as proof that nothing was drawn there.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// Compares channel by channel with a small tolerance, because blending and rounding can move a
// value by a unit or two. The trace adds both full colours to a failure message, which would
// otherwise show a single channel.
void expectColourNear (juce::Colour actual, juce::uint32 expected, int tolerance = 2)
{
    const juce::Colour want (expected);
    SCOPED_TRACE ("actual " + actual.toDisplayString (true).toStdString() + ", expected "
                  + want.toDisplayString (true).toStdString());
    EXPECT_NEAR (actual.getAlpha(), want.getAlpha(), tolerance);

    // Colour channels of a nearly transparent pixel carry no information.
    if (want.getAlpha() > 16)
    {
        EXPECT_NEAR (actual.getRed(), want.getRed(), tolerance);
        EXPECT_NEAR (actual.getGreen(), want.getGreen(), tolerance);
        EXPECT_NEAR (actual.getBlue(), want.getBlue(), tolerance);
    }
}

/** The brightest pixel of the image, which for text is a fully covered glyph pixel. */
juce::Colour brightestPixel (const juce::Image& image)
{
    // A default colour is transparent black with brightness 0, so the first brighter pixel
    // replaces it. On an all-black image it is returned unchanged.
    juce::Colour best;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);

    return best;
}

// Counts the rows from the first to the last one that differs from the background, gaps included:
// ink on rows 10 and 20 alone gives 20 - 10 + 1 = 11. An image without ink gives 0.
int inkHeight (const juce::Image& image, juce::Colour background)
{
    int top = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                // Rows are scanned downwards, so the first hit fixes the top and later hits only
                // move the bottom.
                if (top < 0)
                    top = y;
                bottom = y;
            }

    return top < 0 ? 0 : bottom - top + 1;
}

class AppLookAndFeelTest : public ::testing::Test
{
protected:
    // Belongs to the fixture rather than to a test body, so it outlives the widgets that a test
    // creates as locals.
    AppLookAndFeel lookAndFeel;
};
} // namespace

TEST_F (AppLookAndFeelTest, ColourTableHoldsThePalette)
{
    using namespace juce;
    // The values are ARGB and are compared exactly, alpha included: the two entries that begin
    // with 0x66 have alpha 102 of 255, which is 40 percent.
    const std::pair<int, uint32> cases[] = {
        { ResizableWindow::backgroundColourId, 0xff1e1e1e },
        { DocumentWindow::textColourId, 0xffe6e6ec },
        { TextButton::buttonColourId, 0xff3e3e42 },
        { TextButton::buttonOnColourId, 0xff007acc },
        { TextEditor::backgroundColourId, 0xff3c3c3c },
        { TextEditor::highlightColourId, 0x66007acc },
        { TextEditor::outlineColourId, 0xff5a5a5a },
        { TextEditor::focusedOutlineColourId, 0xff007acc },
        { CaretComponent::caretColourId, 0xff007acc },
        { Label::backgroundColourId, 0x00000000 },
        { Slider::backgroundColourId, 0xff2d2d30 },
        { Slider::textBoxOutlineColourId, 0xff5a5a5a },
        { ProgressBar::foregroundColourId, 0xff007acc },
        { PopupMenu::backgroundColourId, 0xff252526 },
        { PopupMenu::highlightedBackgroundColourId, 0xff007acc },
        { ComboBox::arrowColourId, 0xffa6a6b2 },
        { ScrollBar::thumbColourId, 0x66a6a6b2 },
        { AlertWindow::backgroundColourId, 0xff252526 },
        { AlertWindow::outlineColourId, 0xff3f3f46 },
    };

    for (const auto& [id, argb] : cases)
    {
        SCOPED_TRACE (String::toHexString (id).toStdString());
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb);
    }

    // Ids outside the table keep the dark scheme's values.
    LookAndFeel_V4 base;
    // The casts give the braced list a single element type; the ids come from different enums, and
    // a list of mixed types would not compile here.
    for (int id : { (int) ComboBox::focusedOutlineColourId,
                    (int) Slider::rotarySliderFillColourId,
                    (int) ToggleButton::tickColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), base.findColour (id));
}

TEST_F (AppLookAndFeelTest, ButtonFaceFollowsItsState)
{
    struct Case
    {
        const char* name;
        bool enabled, highlighted, down, toggled;
        juce::uint32 face;
    };
    // Pressed wins over hovered in the fourth row. In the fifth, disabled ignores both and keeps
    // the normal face at reduced alpha: 0.32 * 255 = 81.6, rounded to 82 or 0x52.
    const Case cases[] = {
        { "normal", true, false, false, false, 0xff3e3e42 },
        { "toggled on", true, false, false, true, 0xff007acc },
        { "hovered", true, true, false, false, 0xff505050 },
        { "pressed and hovered", true, true, true, false, 0xff1e1e1e },
        { "disabled, hovered and pressed", false, true, true, false, 0x523e3e42 }, // alpha 0.32
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button;
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 80, 24);
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        // The draw method is handed the base colour that fits the toggle state, while hover and
        // press reach it as flags. The button therefore never needs real mouse input.
        const auto colour = button.findColour (c.toggled ? juce::TextButton::buttonOnColourId
                                                         : juce::TextButton::buttonColourId);
        const auto image =
            render (80,
                    24,
                    [&] (juce::Graphics& g)
                    { lookAndFeel.drawButtonBackground (g, button, colour, c.highlighted, c.down); });

        // Only the background is drawn, so no caption covers the centre pixel. Row 0 holds the
        // outline, which has to keep its full colour in the disabled case too.
        expectColourNear (image.getPixelAt (40, 12), c.face);
        expectColourNear (image.getPixelAt (40, 0), Palette::frameOutline); // never dimmed
        button.setLookAndFeel (nullptr);
    }
}

TEST_F (AppLookAndFeelTest, DisabledButtonCaptionIsGrey)
{
    // Wide capitals give the brightest-pixel search broad strokes to work with, so it can find a
    // fully covered pixel instead of an antialiased edge.
    juce::TextButton button ("MMMM");
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 120, 40);
    button.setEnabled (false);

    const auto image = render (120,
                               40,
                               [&] (juce::Graphics& g)
                               {
                                   // On opaque black, partly covered edge pixels blend towards
                                   // black, which leaves the pure text colour as the brightest
                                   // one.
                                   g.fillAll (juce::Colours::black);
                                   // The hover and press flags are both set, so the grey caption
                                   // also shows that the disabled state wins over them.
                                   lookAndFeel.drawButtonText (g, button, true, true);
                               });

    expectColourNear (brightestPixel (image), Palette::disabledText, 3);
    button.setLookAndFeel (nullptr);
}

TEST_F (AppLookAndFeelTest, FontSizePropertyAbove4SetsCaptionHeight)
{
    // Draws the same caption with an optional font size property and returns its ink height. A
    // void value leaves the property unset, which gives the standard height that the other calls
    // are compared with.
    const auto captionInk = [this] (const juce::var& fontSize)
    {
        juce::TextButton button ("Hg");
        button.setLookAndFeel (&lookAndFeel);
        // The button is far taller than a standard caption, so text of more than twice that height
        // has room to show.
        button.setBounds (0, 0, 200, 120);

        if (!fontSize.isVoid())
            button.getProperties().set (AppLookAndFeel::fontSizeProperty, fontSize);

        const auto image = render (200,
                                   120,
                                   [&] (juce::Graphics& g)
                                   {
                                       g.fillAll (juce::Colours::black);
                                       lookAndFeel.drawButtonText (g, button, false, false);
                                   });
        button.setLookAndFeel (nullptr);
        return inkHeight (image, juce::Colours::black);
    };

    const int standard = captionInk ({});
    // Without this check, blank pictures would satisfy the two equalities below, as 0 equals 0.
    ASSERT_GT (standard, 0);
    // The limit is exclusive: exactly 4 behaves as if the property were unset, whether it comes as
    // a number or as text. 4.5 is past the limit and takes effect, which makes the caption smaller
    // than the standard one.
    EXPECT_EQ (captionInk (4.0), standard);
    EXPECT_EQ (captionInk ("4"), standard);
    EXPECT_GT (captionInk (60.0), 2 * standard);
    EXPECT_LT (captionInk (4.5), standard);
}

TEST_F (AppLookAndFeelTest, ComboBoxPressedAndDisabledFaces)
{
    struct Case
    {
        const char* name;
        bool enabled, down;
        juce::uint32 face, arrowAlpha;
    };
    // Pressed has a face of its own, while disabled keeps the normal one and scales its alpha:
    // 0.45 * 255 = 114.75, rounded to 115 or 0x73.
    const Case cases[] = {
        { "normal", true, false, 0xff3c3c3c, 0xff },
        { "pressed", true, true, 0xff1e1e1e, 0xff },
        { "disabled", false, false, 0x733c3c3c, 0x73 }, // alpha 0.45
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        box.setBounds (0, 0, 120, 24);
        box.setEnabled (c.enabled);

        // The pressed state is an argument of the draw call, so no popup has to be opened to get
        // it.
        const auto image = render (120,
                                   24,
                                   [&] (juce::Graphics& g)
                                   { lookAndFeel.drawComboBox (g, 120, 24, c.down, 0, 0, 0, 0, box); });

        expectColourNear (image.getPixelAt (40, 12), c.face);
        box.setLookAndFeel (nullptr);
    }
}

TEST_F (AppLookAndFeelTest, PopupMenuItems)
{
    // Draws one menu row by itself. The two fixed false arguments are the tick and the submenu
    // arrow, and the null ones leave out the icon and the text colour. The image gets at least one
    // row even for height 0, while the item still receives the height as passed.
    const auto item = [this] (int height, bool separator, bool active, bool highlighted)
    {
        return render (200,
                       juce::jmax (1, height),
                       [&] (juce::Graphics& g)
                       {
                           lookAndFeel.drawPopupMenuItem (g,
                                                          { 0, 0, 200, height },
                                                          separator,
                                                          active,
                                                          highlighted,
                                                          false,
                                                          false,
                                                          "Item",
                                                          "Ctrl+S",
                                                          nullptr,
                                                          nullptr);
                       });
    };

    // Highlighted but inactive: no accent.
    EXPECT_EQ (item (24, false, false, true).getPixelAt (2, 2).getAlpha(), 0);
    // The pixel lies in the corner ahead of the text, so it shows the highlight fill alone. It
    // takes both active and highlighted to get that fill.
    expectColourNear (item (24, false, true, true).getPixelAt (2, 2), Palette::accent);

    // A two-pixel separator row draws its line on the top row.
    const auto separator = item (2, true, true, false);
    // The line is inset at the sides: present at half width, but absent at x = 2. The second row
    // stays empty.
    expectColourNear (separator.getPixelAt (100, 0), Palette::trackBackground);
    EXPECT_EQ (separator.getPixelAt (100, 1).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (2, 0).getAlpha(), 0);
}

TEST_F (AppLookAndFeelTest, SliderGeometry)
{
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    linear.setLookAndFeel (&lookAndFeel);

    // 8 pixels high: 4-pixel track, 8-pixel thumb centred at x = 50.
    const auto bar = render (100,
                             8,
                             [&] (juce::Graphics& g)
                             {
                                 // The three float arguments are pixel positions rather than
                                 // slider values: the thumb at 50, and 0 and 100 as the ends of
                                 // the range.
                                 lookAndFeel.drawLinearSlider (g,
                                                               0,
                                                               0,
                                                               100,
                                                               8,
                                                               50.0f,
                                                               0.0f,
                                                               100.0f,
                                                               juce::Slider::LinearHorizontal,
                                                               linear);
                             });
    // A 4-pixel track centred in 8 rows covers rows 2 to 5, so row 4 samples the track and row 1
    // lies above it.
    expectColourNear (bar.getPixelAt (20, 4), Palette::accent);
    expectColourNear (bar.getPixelAt (80, 4), Palette::trackBackground);
    EXPECT_EQ (bar.getPixelAt (80, 1).getAlpha(), 0);
    EXPECT_GT (bar.getPixelAt (50, 1).getAlpha(), 0);  // thumb reaches above the track
    // An 8-pixel thumb around x = 50 spans 46 to 54, so 44 and 56 lie just outside it on either
    // side. The red channel is enough to tell the two tracks apart.
    EXPECT_EQ (bar.getPixelAt (44, 4).getRed(), 0x00); // left of the thumb: still the accent track
    EXPECT_EQ (bar.getPixelAt (56, 4).getRed(), 0x2d); // right of it: the background track
    linear.setLookAndFeel (nullptr);

    // A 10 by 10 rotary area gets the minimum radius 6, one pixel past each side.
    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    rotary.setLookAndFeel (&lookAndFeel);
    // The area runs from 5 to 15 with its centre at 10. Half its width would give a radius of 5;
    // with 6 the knob starts at x = 4, so column 4 is painted and column 3 stays empty.
    const auto knob = render (20,
                              20,
                              [&] (juce::Graphics& g)
                              { lookAndFeel.drawRotarySlider (g, 5, 5, 10, 10, 0.0f, 0.0f, 5.0f, rotary); });
    EXPECT_GT (knob.getPixelAt (4, 10).getAlpha(), 128);
    EXPECT_EQ (knob.getPixelAt (3, 10).getAlpha(), 0);
    rotary.setLookAndFeel (nullptr);
}

// A bar slider (the tempo's) draws its value box over the whole bar, so it draws no thumb there:
// at any value nothing of the thumb's colour lies under the number.
TEST_F (AppLookAndFeelTest, BarSlidersDrawNoThumbUnderTheirNumber)
{
    for (const auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        juce::Slider bar (style, juce::Slider::TextBoxRight);
        bar.setLookAndFeel (&lookAndFeel);
        // Magenta stands apart from the bar's own colours, so a thumb would show up as pixels with
        // strong red and blue and weak green.
        bar.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff00ff));

        for (const float position : { 10.0f, 45.0f, 80.0f })
        {
            SCOPED_TRACE (juce::String ((int) style) + " at " + juce::String (position));
            const auto image = render (90, 90, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawLinearSlider (g, 0, 0, 90, 90, position, 0.0f, 90.0f, style, bar);
            });
            int thumbPixels = 0, filled = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto pixel = image.getPixelAt (x, y);
                    // The thresholds also catch magenta that is slightly blended with its
                    // surroundings, not just the exact colour.
                    thumbPixels += pixel.getRed() > 200 && pixel.getBlue() > 200 && pixel.getGreen() < 80 ? 1 : 0;
                    filled += pixel.getAlpha() > 0 ? 1 : 0;
                }

            EXPECT_EQ (thumbPixels, 0);
            // More than 7200 of the 8100 pixels have to be painted. This keeps the zero thumb
            // count from passing on an empty picture, yet leaves room for unpainted edges.
            EXPECT_GT (filled, 90 * 80) << "the bar itself is drawn";
        }

        bar.setLookAndFeel (nullptr);
    }
}

TEST_F (AppLookAndFeelTest, ProgressBarFillAndSweep)
{
    for (const double progress : { 0.0, 0.5 })
    {
        SCOPED_TRACE (progress);
        // The progress bar keeps a reference to this variable, so it is declared first and
        // outlives the bar.
        double value = progress;
        juce::ProgressBar bar (value);
        bar.setLookAndFeel (&lookAndFeel);
        bar.setBounds (0, 0, 200, 20);

        // The progress goes straight into the draw call, so the bar's own timed updates play no
        // part in the result.
        const auto image =
            render (200,
                    20,
                    [&] (juce::Graphics& g) { lookAndFeel.drawProgressBar (g, bar, 200, 20, progress, {}); });

        // At 0.5 the fill ends at x = 100 of 200, so 50 lies inside it and 150 beyond. At 0.0 both
        // pixels show the track.
        expectColourNear (image.getPixelAt (50, 10),
                          progress > 0.0 ? Palette::accent : Palette::trackBackground);
        expectColourNear (image.getPixelAt (150, 10), Palette::trackBackground);
        bar.setLookAndFeel (nullptr);
    }

    // Both values fit a 60-pixel block that moves by x = -60 + phase * 260. At 0.0 it sits just
    // outside the left edge, and at 0.5 it covers 70 to 130, the middle of the bar.
    EXPECT_FLOAT_EQ (AppLookAndFeel::indeterminateBlockX (0.5, 200.0f), 70.0f);
    EXPECT_FLOAT_EQ (AppLookAndFeel::indeterminateBlockX (0.0, 200.0f), -60.0f);
}

TEST_F (AppLookAndFeelTest, AlertBoxesAreNativeTitledWindows)
{
    // The result is a set of window style bits combined into one number, so adding or dropping any
    // single flag fails this test.
    EXPECT_EQ (lookAndFeel.getAlertBoxWindowFlags(), 393);
}

TEST_F (AppLookAndFeelTest, LabelShorterThanALineStillDrawsText)
{
    juce::Label label ({}, "Label");
    label.setLookAndFeel (&lookAndFeel);
    label.setBounds (0, 0, 100, 8);
    // Without a border all 8 pixels of height go to the text, which is still less than a line
    // needs.
    label.setBorderSize ({});

    // The colour table makes label backgrounds transparent, so the ink found here comes from the
    // text.
    const auto image = render (100, 8, [&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
    EXPECT_GT (inkHeight (image, juce::Colours::transparentBlack), 0);
    label.setLookAndFeel (nullptr);
}

TEST_F (AppLookAndFeelTest, SnapshotOfWidgets)
{
    // Holds the common widgets at fixed bounds. The pixel positions probed further down depend on
    // this layout, so the two have to change together.
    struct Panel : juce::Component
    {
        Panel()
        {
            for (auto* c : std::initializer_list<juce::Component*>{ &button,
                                                                    &toggled,
                                                                    &disabled,
                                                                    &editor,
                                                                    &label,
                                                                    &combo,
                                                                    &slider,
                                                                    &knob,
                                                                    &bar })
                addAndMakeVisible (c);

            toggled.setClickingTogglesState (true);
            toggled.setToggleState (true, juce::dontSendNotification);
            disabled.setEnabled (false);
            editor.setText ("Prompt text");
            combo.addItem ("Lo-fi", 1);
            combo.setSelectedId (1);
            slider.setValue (0.6);
            knob.setValue (0.3);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
        }

        void resized() override
        {
            button.setBounds (10, 10, 100, 26);
            toggled.setBounds (120, 10, 100, 26);
            disabled.setBounds (230, 10, 100, 26);
            editor.setBounds (10, 46, 320, 26);
            label.setBounds (10, 82, 200, 22);
            combo.setBounds (10, 114, 200, 26);
            slider.setBounds (10, 150, 250, 24);
            knob.setBounds (270, 140, 60, 60);
            bar.setBounds (10, 210, 320, 20);
        }

        juce::TextButton button{ "Generate" }, toggled{ "Loop" }, disabled{ "Disabled" };
        juce::TextEditor editor;
        juce::Label label{ {}, "Tempo 120 BPM" };
        juce::ComboBox combo;
        juce::Slider slider{ juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
        juce::Slider knob{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
        // Must stay ahead of the bar, which takes a reference to it in its own initialiser.
        double progress = 0.4;
        juce::ProgressBar bar{ progress };
    };

    // Set as the default, it reaches the panel and all its children without a call on each widget.
    // The inner block destroys the panel while this default is still in place.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        Panel panel;
        panel.setSize (340, 240);
        const auto file = testsupport::writeSnapshot (panel, "AppLookAndFeel_widgets");
        EXPECT_TRUE (file.existsAsFile());

        const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
        // The first pixel lies outside all the children. Row 30 is inside the buttons, which cover
        // rows 10 to 35, but below their captions, so it shows the bare faces.
        expectColourNear (image.getPixelAt (335, 235), Palette::windowBackground);
        expectColourNear (image.getPixelAt (60, 30), Palette::buttonFace);
        expectColourNear (image.getPixelAt (170, 30), Palette::accent);
    }
    // The default is global and the fixture's object dies after this test, so it is reset to keep
    // later tests from using a dangling default.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
