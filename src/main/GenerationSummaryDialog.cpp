/*
 * Shows a summary window after a generation, with buttons that open or reveal the resulting files.
 * The constructor turns the summary into label text and resolves its paths once, so the buttons
 * offered depend on which files exist at that moment. Button clicks and handled keys run the
 * content's onClose, which the dialog points at closeButtonPressed. That method hides the window
 * or ends its modal state, then tells the owner through onClosed.
 */
#include "main/GenerationSummaryDialog.h"

#include "util/FileManagerLauncher.h"
#include "util/ThreadChecks.h"

#include "ui/Palette.h"
#include "ui/window/DarkTitleBar.h"
#include "ui/window/ManagedPlacement.h"
#include "ui/window/OwnerWindow.h"
#include "ui/window/ToolWindowPlacement.h"
#include "util/FileManagerLauncher.h"

namespace
{
constexpr juce::uint32 dialogBackground = 0xff252526;
constexpr juce::uint32 secondaryButton = 0xff2d2d30;

/** The name after the last separator of either kind, since a path may come from a Windows peer. */
juce::String fileNameOf (const juce::String& path)
{
    // With no backslash in the path the whole string is kept, and getFileName then cuts at the
    // platform's own separator. "C:\out\a.wav" and "/tmp/out/a.wav" both give "a.wav".
    return juce::File::createFileWithoutCheckingPath (path.fromLastOccurrenceOf ("\\", false, false))
        .getFileName();
}

// Gives an empty File for an empty path, a relative one, a folder or a missing file, so callers
// need a single comparison with juce::File(). Relative paths are turned away before the File is
// built, because that constructor expects an absolute path.
juce::File existingFile (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return file.existsAsFile() ? file : juce::File();
}

// Paths come from the backend; the desktop opener is only handed media files, never a program or
// a launcher file that would run something.
bool isAudioFile (const juce::File& file)
{
    // The comparison ignores case, so "MIX.WAV" passes too.
    return file.hasFileExtension (".wav;.wave;.aif;.aiff;.flac;.ogg;.mp3");
}

bool isMidiFile (const juce::File& file) { return file.hasFileExtension (".mid;.midi"); }
} // namespace

// Works from the path strings alone without looking at the disk, so a file that has gone is still
// named here though it gets no button.
juce::String GenerationSummaryDialog::buildDetailsText (const GenerationSummary& summary)
{
    juce::String text;

    if (summary.audioPath.isNotEmpty())
        text << "Audio: " << fileNameOf (summary.audioPath) << "\n";

    if (summary.midiPath.isNotEmpty())
        text << "MIDI: " << fileNameOf (summary.midiPath) << "\n";

    // A rendered mix runs on past the arrangement's last bar while its last notes ring out: each
    // length says which one it is.
    if (summary.durationSeconds > 0.0)
        text << "Arrangement length: " << juce::String (summary.durationSeconds, 1) << "s\n";

    if (summary.mixSeconds > 0.0)
        text << "Mix file length: " << juce::String (summary.mixSeconds, 1) << "s (with the last notes' release)\n";

    if (summary.stage.isNotEmpty())
        text << "Stage: " << summary.stage << "\n";

    // Added in every case, so an empty summary still gives a text to show.
    text << "\nRecent Files updated. Full details are shown in the Last Generation banner.";
    return text;
}

//==============================================================================
GenerationSummaryDialog::Content::Content (const GenerationSummary& summary)
{
    title.setText ("Generation Complete", juce::dontSendNotification);
    title.setFont (juce::Font (18.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, Palette::colour (Palette::primaryText));
    details.setText (buildDetailsText (summary), juce::dontSendNotification);
    details.setFont (juce::Font (13.0f));
    details.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    details.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (title);
    addAndMakeVisible (details);

    const auto audio = existingFile (summary.audioPath);
    const auto midi = existingFile (summary.midiPath);
    // The MIDI file stands in only when no audio path was given. If an audio path is given but its
    // file is missing, this is empty and no reveal button is made, even when the MIDI file exists.
    const auto revealed = summary.audioPath.isNotEmpty() ? audio : midi;

    if (audio != juce::File() && isAudioFile (audio))
        addAction ("Open Audio",
                   [audio]
                   {
                       // Checked again at the click, since the file may have been moved or deleted
                       // while the dialog stayed open; the dialog then closes without opening
                       // anything.
                       if (audio.existsAsFile())
                           util::openInDefaultApplication (audio);
                   });

    if (revealed != juce::File())
        addAction ("Reveal Folder", [revealed] { util::revealInFileManager (revealed); });

    if (midi != juce::File() && isMidiFile (midi))
        addAction ("Open MIDI",
                   [midi]
                   {
                       if (midi.existsAsFile())
                           util::openInDefaultApplication (midi);
                   });

    closeButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::accent));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeButton.onClick = [this]
    {
        // Read at the click, not captured, because the dialog sets onClose only after this
        // constructor has returned.
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (closeButton);

    setWantsKeyboardFocus (true);
    // Comes after the buttons are added, since the size change calls resized(), which lays out the
    // buttons present at that time.
    setSize (500, 260);
}

void GenerationSummaryDialog::Content::addAction (const juce::String& name, std::function<void()> action)
{
    // The OwnedArray owns the button and deletes it; the order of adding is also the left-to-right
    // order in resized().
    auto* button = actions.add (new juce::TextButton (name));
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (secondaryButton));
    button->setColour (juce::TextButton::textColourOffId, Palette::colour (Palette::primaryText));
    button->onClick = [this, action = std::move (action)]
    {
        // The action runs before onClose, so it finishes while the dialog is still showing.
        action();

        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (button);
}

juce::StringArray GenerationSummaryDialog::Content::getButtonNames() const
{
    juce::StringArray names;

    for (auto* button : actions)
        names.add (button->getButtonText());

    names.add (closeButton.getButtonText());
    return names;
}

// Names are compared exactly with the button texts, and an unknown name does nothing. triggerClick
// posts the click, so its effect comes when the message loop next runs, not before this returns.
void GenerationSummaryDialog::Content::clickButton (const juce::String& name)
{
    for (auto* button : actions)
        if (button->getButtonText() == name)
            button->triggerClick();

    if (name == closeButton.getButtonText())
        closeButton.triggerClick();
}

bool GenerationSummaryDialog::Content::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
    {
        if (onClose != nullptr)
            onClose();

        // Consumed even without an onClose, so the key does not go on to the parent window, which
        // has its own Escape handling switched on.
        return true;
    }

    return false;
}

void GenerationSummaryDialog::Content::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dialogBackground));
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRect (getLocalBounds(), 1);
}

void GenerationSummaryDialog::Content::resized()
{
    // 18 pixels of margin on each side. The clamps here and below give out what height is left, so
    // a very small component yields zero sizes, not negative ones.
    const int innerWidth = juce::jmax (0, getWidth() - 36);
    const int innerHeight = juce::jmax (0, getHeight() - 36);
    const int titleHeight = juce::jmin (28, innerHeight);
    title.setBounds (18, 18, innerWidth, titleHeight);

    // At 500 by 260 the inner area is 464 by 224: the title takes 28 and the gap 10, leaving 186.
    // The button row takes 34 at y 208, and the details get 152 - 12 = 140 from y 56, ending 12
    // above the row.
    int rest = innerHeight - titleHeight - juce::jmin (10, innerHeight - titleHeight);
    const int rowHeight = juce::jmin (34, rest);
    const int rowY = 18 + innerHeight - rowHeight;
    rest -= rowHeight;
    const int aboveRow = juce::jmin (12, rest);
    details.setBounds (18, 18 + titleHeight + 10, innerWidth, juce::jmax (0, rest - aboveRow));

    const int closeWidth = juce::jmin (92, innerWidth);
    closeButton.setBounds (18 + innerWidth - closeWidth, rowY, closeWidth, rowHeight);

    const int n = actions.size();

    // Leaves before the division by n below.
    if (n == 0)
        return;

    const int space = juce::jmax (0, innerWidth - closeWidth - 10);
    // Three buttons at an inner width of 464 share 464 - 92 - 10 = 362, less two gaps of 8, so 115
    // each; the last ends at 379, before Close at 390. A single button stops at 118.
    const int each = juce::jlimit (84, 118, (space - 8 * (n - 1)) / n);

    for (int i = 0; i < n; ++i)
        actions[i]->setBounds (18 + i * (each + 8), rowY, each, rowHeight);
}

//==============================================================================
GenerationSummaryDialog::GenerationSummaryDialog (const GenerationSummary& summary,
                                                  juce::Component* reference)
    // Off the desktop until placed: the framework maps a window on the desktop whose title bar or
    // resizing changes, at its first size in the screen's corner, and a loaded machine could keep
    // that size (the buttons cut off) when the manager answers late.
    : juce::DialogWindow ("Generation Summary", juce::Colour (dialogBackground), true, false)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setUsingNativeTitleBar (true);
    setResizable (false, false);

    content = new Content (summary);
    // The safe pointer turns the callback into a no-op once the dialog has been deleted.
    content->onClose = [safeThis = juce::Component::SafePointer<GenerationSummaryDialog> (this)]
    {
        if (safeThis != nullptr)
            safeThis->closeButtonPressed();
    };
    // The window now owns the content, and the raw pointer kept for getContent() stays valid only
    // as long as the window holds it. With false, the window does not resize itself to fit the
    // content.
    setContentOwned (content, false);

    centreToolWindow (*this, 520, 270, reference);
    addToDesktop();

    // Stays above the window it belongs to when the user clicks there.
    if (reference != nullptr)
        UI::setOwnerWindow (*this, *reference);

    UI::askToKeepPlace (*this);
    setVisible (true);
    applyDarkTitleBar (*this);
    toFront (true);
}

// The dialog is hidden here, not deleted; its lifetime stays with whoever created it.
void GenerationSummaryDialog::closeButtonPressed()
{
    if (isCurrentlyModal())
        exitModalState (0);
    else
        setVisible (false);

    // Comes last, so the dialog is already hidden or out of its modal state when the owner moves
    // the keyboard focus.
    if (onClosed != nullptr)
        onClosed();
}
