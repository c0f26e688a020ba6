#include "main/MainComponentTestSupport.h"

#include "app/AppLookAndFeel.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/FakeOscPeer.h"
#include "support/TestSupport.h"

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
    project.rebuildTakeMap();
    project.getUndoManager().clearUndoHistory();
}
/** The texts of the showing text buttons under root that the look-and-feel would cut short. */
juce::StringArray cutButtonTexts (juce::Component& root)
{
    juce::StringArray cut;

    for (auto* child : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->isShowing() && b->getWidth() > 0)
        {
            auto font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());

            if (const auto* size = b->getProperties().getVarPointer (AppLookAndFeel::fontSizeProperty); size != nullptr
                && (double) *size > 4.0)
                font.setHeight ((float) (double) *size);

            // The text area is the button less four pixels on each side.
            if (font.getStringWidthFloat (b->getButtonText()) > (float) (b->getWidth() - 8))
                cut.add (b->getButtonText() + " (" + juce::String (b->getWidth()) + " px)");
        }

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

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), label.getJustificationType(), lines,
                          label.getMinimumHorizontalScale());

    juce::String drawn;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

    return drawn;
}

juce::String drawnText (juce::Label& label) { return drawnText (label, label.getText()); }

bool drawsWhole (juce::Label& label)
{
    return label.isShowing() && drawnText (label) == label.getText().removeCharacters (" \t\n");
}

bool drawsWhole (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            // With no choice the box draws its placeholder in its label's place and font.
            const auto text = label->getText().isNotEmpty() ? label->getText() : box.getTextWhenNothingSelected();
            return box.isShowing() && drawnText (*label, text) == text.removeCharacters (" \t\n");
        }

    return false;
}

void showAtDefaultSizeOnTheDisplay (juce::Component& window, int settleMs)
{
    window.setSize (1100, 700);
    window.setTopLeftPosition (20, 20);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    runUntil ([&window] { return window.isShowing(); }, 5000);
    pumpMessages (settleMs);
}

} // namespace testsupport
