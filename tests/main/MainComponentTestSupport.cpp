#include "main/MainComponentTestSupport.h"

#include "app/AppLookAndFeel.h"
#include "main/MainComponent.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/workspace/VisualizationPanel.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/DisplayInput.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

namespace testsupport
{
BackendLink::Settings offlineBackend (const juce::File& folder)
{
    BackendLink::Settings settings;
    // The window's bridge listens on a socket held from here on; nothing ever answers on the send port.
    settings.boundReceiveSocket = boundUdpSocket();
    settings.receivePort = settings.boundReceiveSocket->getBoundPort();
    settings.sendPort = freeUdpPort();
    settings.launcher.executableFolder = folder;
    settings.launcher.port = settings.sendPort;
    settings.pythonPath = folder.getChildFile ("no-python-here").getFullPathName();
    return settings;
}

BackendLink::Settings standInBackend (const juce::File& folder, int oscPort, int replyPort)
{
    auto settings = offlineBackend (folder);
    // A port from heldUdpPort was never free: the window's bridge reads the socket that holds it.
    settings.boundReceiveSocket = takeHeldUdpSocket (replyPort);
    settings.receivePort = replyPort;
    settings.sendPort = oscPort;
    settings.launcher.port = oscPort;
    return settings;
}

void addKeysTakes (Project::ProjectState& project, int trackIndex)
{
    namespace IDs = Project::IDs;
    juce::ValueTree takes (IDs::TAKES), keys (IDs::TAKE_TRACK);
    keys.setProperty (IDs::trackIndex, trackIndex, nullptr);
    keys.setProperty (IDs::baseName, "Keys", nullptr);

    for (int number : { 1, 2, 3 })
    {
        juce::ValueTree item (IDs::TAKE_ITEM);
        item.setProperty (IDs::takeNumber, number, nullptr);
        juce::ValueTree note (IDs::NOTE);
        note.setProperty (IDs::n, 60 + number, nullptr);
        note.setProperty (IDs::l, 1.0, nullptr);
        item.appendChild (note, nullptr);
        keys.appendChild (item, nullptr);
    }

    takes.appendChild (keys, nullptr);
    project.getTree().appendChild (takes, nullptr);
    project.getTakes().rebuildTakeMap();
    project.getUndoManager().clearUndoHistory();
}
namespace
{
/** The characters, without the blanks, that a fitted text puts in the area by the framework's rules. */
juce::String fittedGlyphs (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                           juce::Justification justification, int lines, float minimumScale)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification, lines, minimumScale);
    juce::String drawn;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

    return drawn;
}

juce::String withoutBlanks (const juce::String& text) { return text.removeCharacters (" \t\r\n"); }

/** The characters, without the blanks, that one line of text drawn into the width keeps. */
juce::String curtailedGlyphs (const juce::Font& font, const juce::String& text, int width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) width, true);
    juce::String drawn;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

    return drawn;
}

juce::String describe (const char* kind, const juce::String& text, juce::Component& c)
{
    return juce::String (kind) + " '" + text + "' (" + juce::String (c.getWidth()) + "x"
           + juce::String (c.getHeight()) + " px)";
}

/** True when the application's look draws the button's text shorter than it is: in one line in the
    button less four pixels each side, at the height its "fontSize" property names. */
bool buttonTextIsCut (juce::TextButton& button)
{
    auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());

    if (const auto* size = button.getProperties().getVarPointer (AppLookAndFeel::fontSizeProperty);
        size != nullptr && (double) *size > 4.0)
        font.setHeight ((float) (double) *size);

    const auto text = button.getButtonText();
    return curtailedGlyphs (font, text, juce::jmax (0, button.getWidth() - 8)) != withoutBlanks (text);
}

/** True when the look-and-feel draws the toggle's text shorter than it is. */
bool toggleTextIsCut (juce::ToggleButton& toggle)
{
    const auto text = toggle.getButtonText();

    // The application's face-coloured toggles are drawn as buttons, in one bold line.
    if (dynamic_cast<AppLookAndFeel*> (&toggle.getLookAndFeel()) != nullptr
        && toggle.isColourSpecified (juce::TextButton::buttonColourId))
    {
        const juce::Font font (juce::jmin (13.0f, 0.7f * (float) toggle.getHeight()), juce::Font::bold);
        return curtailedGlyphs (font, text, toggle.getWidth()) != withoutBlanks (text);
    }

    const auto fontSize = juce::jmin (15.0f, (float) toggle.getHeight() * 0.75f);
    const auto area = toggle.getLocalBounds().withTrimmedLeft (juce::roundToInt (fontSize * 1.1f) + 10).withTrimmedRight (2);
    return fittedGlyphs (juce::Font (fontSize), text, area, juce::Justification::centredLeft, 10, 0.0f)
           != withoutBlanks (text);
}

/** True when an empty field's hint, drawn in one line beside its indents, is cut short. */
bool fieldHintIsCut (juce::TextEditor& field)
{
    const auto hint = field.getTextToShowWhenEmpty();

    if (hint.isEmpty() || field.getTotalNumChars() > 0 || field.hasKeyboardFocus (false))
        return false;

    for (auto* child : field.getChildren())
        if (auto* view = dynamic_cast<juce::Viewport*> (child))
            return curtailedGlyphs (field.getFont(), hint, view->getWidth() - field.getLeftIndent()) != withoutBlanks (hint);

    return false;
}

/** True when a read-only field's text runs past what it shows and no scroll bar reaches the rest. */
bool fieldTextIsCut (juce::TextEditor& field)
{
    for (auto* child : field.getChildren())
        if (auto* view = dynamic_cast<juce::Viewport*> (child))
            return (field.getTextWidth() > view->getMaximumVisibleWidth() && ! view->isHorizontalScrollBarShown())
                   || (field.getTextHeight() > view->getMaximumVisibleHeight() && ! view->isVerticalScrollBarShown());

    return false;
}
} // namespace

juce::StringArray cutTexts (juce::Component& root)
{
    juce::StringArray cut;

    if (! root.isShowing())
        return cut;

    // Made visible but given no room: none of its text is seen.
    if (root.getWidth() <= 0 || root.getHeight() <= 0)
    {
        juce::String text;

        if (auto* label = dynamic_cast<juce::Label*> (&root))
            text = label->getText();
        else if (dynamic_cast<juce::TextButton*> (&root) != nullptr || dynamic_cast<juce::ToggleButton*> (&root) != nullptr)
            text = dynamic_cast<juce::Button&> (root).getButtonText();

        if (withoutBlanks (text).isNotEmpty())
            cut.add (describe ("no room for", text, root));

        return cut;
    }

    if (auto* box = dynamic_cast<juce::ComboBox*> (&root))
    {
        // The box's own label draws its text, or the text for no choice.
        if (! drawsWhole (*box))
            cut.add (describe ("box", box->getText().isNotEmpty() ? box->getText() : box->getTextWhenNothingSelected(), *box));

        return cut;
    }

    if (auto* label = dynamic_cast<juce::Label*> (&root))
    {
        if (! label->isBeingEdited() && withoutBlanks (label->getText()).isNotEmpty() && ! drawsWhole (*label))
            cut.add (describe ("label", label->getText(), *label));
    }
    else if (auto* button = dynamic_cast<juce::TextButton*> (&root))
    {
        if (buttonTextIsCut (*button))
            cut.add (describe ("button", button->getButtonText(), *button));
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&root))
    {
        if (toggle->getButtonText().isNotEmpty() && toggleTextIsCut (*toggle))
            cut.add (describe ("toggle", toggle->getButtonText(), *toggle));
    }
    else if (auto* field = dynamic_cast<juce::TextEditor*> (&root))
    {
        if (field->isReadOnly() && field->getText().isNotEmpty() && fieldTextIsCut (*field))
            cut.add (describe ("text", field->getText(), *field));

        if (fieldHintIsCut (*field))
            cut.add (describe ("hint", field->getTextToShowWhenEmpty(), *field) + ", needs "
                     + juce::String (juce::roundToInt (field->getFont().getStringWidthFloat (field->getTextToShowWhenEmpty()))
                                   + field->getLeftIndent()) + " px");

        return cut;
    }

    for (auto* child : root.getChildren())
        cut.addArray (cutTexts (*child));

    return cut;
}

/** The texts of the showing text buttons under root that the look-and-feel would cut short. */
juce::StringArray cutButtonTexts (juce::Component& root)
{
    juce::StringArray cut;

    for (auto* child : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->isShowing() && b->getWidth() > 0
            && buttonTextIsCut (*b))
            cut.add (b->getButtonText() + " (" + juce::String (b->getWidth()) + " px)");

        cut.addArray (cutButtonTexts (*child));
    }

    return cut;
}

juce::String drawnText (juce::Label& label, const juce::String& text)
{
    auto& look = label.getLookAndFeel();
    const auto area = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto font = look.getLabelFont (label);
    const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
    return fittedGlyphs (font, text, area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
}

juce::String drawnText (juce::Label& label) { return drawnText (label, label.getText()); }

bool drawsWhole (juce::Label& label)
{
    return label.isShowing() && drawnText (label) == withoutBlanks (label.getText());
}

bool drawsWhole (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            // With no choice the box draws its placeholder in its label's place and font.
            const auto text = label->getText().isNotEmpty() ? label->getText() : box.getTextWhenNothingSelected();
            return box.isShowing() && drawnText (*label, text) == withoutBlanks (text);
        }

    return false;
}

void showAtDefaultSizeOnTheDisplay (juce::Component& window, int settleMs)
{
    window.setSize (1100, 700);
    window.setTopLeftPosition (20, 20);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    runUntil ([&window] { return window.isShowing(); });
    pumpMessages (settleMs);
}

juce::AlertWindow* shownAlert()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isShowing())
                return alert;

    return nullptr;
}

juce::TextButton* alertButton (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

void clickTheEmptyCanvas (MainComponent& window)
{
    auto& arrangement = *window.getWorkspace()->getArrangementView();
    auto& viewport = arrangement.getLanesViewport();
    auto& canvas = arrangement.getLanesCanvas();
    UserInput::click (canvas, canvas.getLocalPoint (&viewport, juce::Point<int> (200, viewport.getMaximumVisibleHeight() - 6)));
}

::testing::AssertionResult clickChopToPads (DisplayInput& input, UI::AudioStemInspector& stem)
{
    if (! stem.getChopToPadsButton().isShowing())
        input.click (stem.getQuickChopButton());

    if (! runUntil ([&] { return stem.getChopToPadsButton().isShowing(); }))
        return ::testing::AssertionFailure() << "Chop to Pads never showed";

    input.click (stem.getChopToPadsButton());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult clickMenuItem (DisplayInput& input, const juce::String& text)
{
    if (! waitForShownMenu())
        return ::testing::AssertionFailure() << "no menu showed for " << text;

    auto* item = findShownMenuItem (text);

    if (item == nullptr)
    {
        const auto shown = shownMenuItems().joinIntoString (" | ");
        dismissShownMenus();
        return ::testing::AssertionFailure() << "no item " << text << " in " << shown;
    }

    input.click (*item);
    runUntil ([] { return shownMenuItems().isEmpty(); });
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pressUndoKey (DisplayInput& input, juce::UndoManager& undo, bool redo, unsigned long keysym,
                                         bool withShift)
{
    const int undos = undo.getUndoDescriptions().size(), redos = undo.getRedoDescriptions().size();
    const int step = redo ? 1 : -1;
    input.pressKey (keysym, true, withShift);

    if (runUntil ([&] { return undo.getUndoDescriptions().size() == undos + step
                               && undo.getRedoDescriptions().size() == redos - step; }))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << (redo ? "no step was redone" : "no step was undone") << ": undo "
                                         << undo.getUndoDescriptions().joinIntoString (" | ") << ", redo "
                                         << undo.getRedoDescriptions().joinIntoString (" | ");
}

namespace
{
/** Turns the wheel over the arrangement's scroll bar, as a hand scrolls the tracks, until the whole
    of the control shows in the track list; false when it does not within the bound. */
bool scrollIntoView (juce::Component& control)
{
    auto* view = control.findParentComponentOfClass<UI::ArrangementView>();

    if (view == nullptr)
        return false;

    auto& tracks = view->getTrackList().getViewport();
    const auto inView = [&] { return tracks.getScreenBounds().contains (control.getScreenBounds()); };

    for (int notch = 0; notch < 200 && ! inView(); ++notch)
    {
        const auto before = tracks.getViewPositionY();
        UserInput::wheel (view->getLanesViewport().getVerticalScrollBar(), control.getScreenY() > tracks.getScreenY() ? 1 : -1);

        if (! runUntil ([&] { return tracks.getViewPositionY() != before; }, 10000))
            return false;
    }

    return inView();
}

::testing::AssertionResult chooseInstrumentFromTheShownMenu (UI::TrackHeaderComponent& header,
                                                             const std::function<int()>& itemOfTheShownMenu)
{
    // A header scrolled out of the track list is under another panel: a hand scrolls to it first.
    auto& box = header.instrumentCombo;

    if (! scrollIntoView (box))
        return ::testing::AssertionFailure() << "\"" << header.getTrackName() << "\"'s instrument box does not scroll into view";

    // The box builds its whole menu just before it shows, so the path is read from the shown one; the box
    // hands its change on in a message posted as the menu closed.
    const bool shown = openMenuBy ([&box] { UserInput::click (box); });
    const int item = shown ? itemOfTheShownMenu() : 0;

    if (shown && chooseShownMenuItems (menuPathTo (*box.getRootMenu(), item)) && handlePostedMessages())
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure() << "item " << item << " of \"" << header.getTrackName()
                                                 << "\"'s instrument box; shown: " << shownMenuItems().joinIntoString (", ");
    dismissShownMenus();
    return failure;
}
} // namespace

::testing::AssertionResult chooseInstrument (UI::TrackHeaderComponent& header, int itemId)
{
    return chooseInstrumentFromTheShownMenu (header, [itemId] { return itemId; });
}

::testing::AssertionResult chooseCatalogueInstrument (UI::TrackHeaderComponent& header, const juce::String& id)
{
    // Its item is numbered by its place in the catalogue the shown menu was built from.
    return chooseInstrumentFromTheShownMenu (header, [&header, id]
                                             {
                                                 const auto& catalogue = header.fullMenuCatalog;
                                                 const auto found = catalogue->indexById.find (id.toStdString());
                                                 return found == catalogue->indexById.end() ? 0 : 200000 + found->second;
                                             });
}
} // namespace testsupport
