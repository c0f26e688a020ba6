/*
 * Runs a source menu and a record and stop cycle on top of a capture session. Scanning fills the
 * target list, and the menu's item ids are positions in that list, so the two are rebuilt
 * together. A successful start sets a 10 Hz timer going, which refreshes the status and ends the
 * take when the session is full or has stopped capturing. The Stop button and the timer both end
 * in finishTake, which hands any recorded audio to onTakeReady.
 */
#include "ui/pads/LiveCaptureBar.h"

#include "ui/Palette.h"

namespace
{
constexpr int everythingElseItem = 1;
// Target i has item id 2 + i, so targets[3] is item 5. Ids start at 1 because a combo box uses 0
// for no selection.
constexpr int firstTargetItem = 2;
// Every application's playback but this one's, recorded stream by stream.
constexpr const char* everythingElseName = "All System Audio (excl. Orvane)";
} // namespace

LiveCaptureBar::LiveCaptureBar()
{
    sourceChoice.setTooltip ("What to record: one application that plays, or everything but Orvane.");
    addAndMakeVisible (sourceChoice);

    scanButton.setTooltip ("Look again for applications that play audio.");
    scanButton.onClick = [this] { scan(); };
    addAndMakeVisible (scanButton);

    recordButton.setTooltip ("Record the chosen source into the chop editor, up to the grab length.");
    recordButton.onClick = [this]
    {
        if (session.isRecording())
            stopRecording();
        else
            startRecording();
    };
    addAndMakeVisible (recordButton);

    statusLabel.setFont (juce::Font (11.0f));
    // At a scale of 1 the label shortens a long text instead of squeezing it; setStatus puts the
    // whole text in the tooltip.
    statusLabel.setMinimumHorizontalScale (1.0f);
    statusLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    addAndMakeVisible (statusLabel);

    // Gives the menu a valid choice before the first scan, while targets is still empty.
    sourceChoice.addItem (everythingElseName, everythingElseItem);
    sourceChoice.setSelectedId (everythingElseItem, juce::dontSendNotification);
}

void LiveCaptureBar::scanOnce()
{
    if (! scanned)
        scan();
}

LiveCaptureBar::~LiveCaptureBar()
{
    stopTimer();
}

void LiveCaptureBar::scan()
{
    // Read before targets is replaced, because the selected id is a position in the old list. The
    // process id still finds the application if the new list has another order.
    const int previous = getSelectedProcessId();
    scanned = true;
    targets = Audio::LoopbackCapturer::listCaptureTargets();
    sourceChoice.clear (juce::dontSendNotification);
    sourceChoice.addItem (everythingElseName, everythingElseItem);
    for (size_t i = 0; i < targets.size(); ++i)
        sourceChoice.addItem ((targets[i].active ? juce::String::fromUTF8 ("\xe2\x97\x8f ") : juce::String()) + targets[i].displayName,
                              firstTargetItem + (int) i);
    // Falls back to the first item when the application chosen before is no longer listed.
    selectSource (previous);
    // During a recording the status line belongs to the take's progress, so a scan leaves it
    // alone.
    if (! session.isRecording())
        setStatus (targets.empty() ? "No application is playing audio (Scan to look again)."
                                   : juce::String ((int) targets.size()) + " live source(s) found.",
                   false);
}

void LiveCaptureBar::selectSource (int processId)
{
    // Process id 0 means everything else, so it is not matched against a target even if one
    // carries it.
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].processId == processId && processId != 0)
        {
            sourceChoice.setSelectedId (firstTargetItem + (int) i, juce::dontSendNotification);
            return;
        }
    sourceChoice.setSelectedId (everythingElseItem, juce::dontSendNotification);
}

int LiveCaptureBar::getSelectedProcessId() const
{
    // The first item gives 1 - 2 = -1 and an empty selection gives -2; both fail the range check
    // and return 0.
    const int index = sourceChoice.getSelectedId() - firstTargetItem;
    return juce::isPositiveAndBelow (index, (int) targets.size()) ? targets[(size_t) index].processId : 0;
}

bool LiveCaptureBar::startRecording()
{
    const int pid = getSelectedProcessId();
    const int index = sourceChoice.getSelectedId() - firstTargetItem;
    const auto name = pid != 0 && juce::isPositiveAndBelow (index, (int) targets.size()) ? targets[(size_t) index].displayName
                                                                                        : juce::String (everythingElseName);
    if (! session.start (pid, name, grabSeconds))
    {
        setStatus ("Failed to start capture: " + session.getDetailText(), true);
        return false;
    }
    recordButton.setButtonText ("Stop");
    setStatus (session.getStatusText(), false);
    startTimerHz (10);
    return true;
}

void LiveCaptureBar::stopRecording()
{
    if (! session.isRecording())
        return;
    finishTake();
}

void LiveCaptureBar::finishTake()
{
    stopTimer();
    // Both texts are fetched before the session is stopped. They are shown only when the take
    // comes back without audio.
    const auto status = session.getStatusText();
    const auto detail = session.getDetailText();
    const bool failed = detail.isNotEmpty();
    auto take = session.stop();
    recordButton.setButtonText ("Rec");
    if (take.audio == nullptr)
    {
        setStatus (failed ? status + ": " + detail : juce::String ("Nothing was recorded."), true);
        return;
    }
    // For example, 96000 samples at a rate of 48000 are reported as 2.0 s.
    const double seconds = take.audio->getNumSamples() / take.sampleRate;
    const auto source = take.sourceName.isNotEmpty() ? take.sourceName : juce::String (everythingElseName);
    setStatus ("Recorded " + juce::String (seconds, 1) + " s from " + source
                   + (take.file != juce::File() ? " -> " + take.file.getFileName() : juce::String()),
               false);
    if (onTakeReady != nullptr)
        onTakeReady (take);
}

void LiveCaptureBar::timerCallback()
{
    // The session is also reachable through getSession, so a recording may have ended without
    // finishTake; the timer then just stops itself.
    if (! session.isRecording())
    {
        stopTimer();
        return;
    }
    // The capture thread ends by itself on a lost device or an application that stopped.
    if (session.isFull() || ! session.isCapturing())
    {
        // Returning straight after this keeps the take's final status from being overwritten by
        // the progress text.
        finishTake();
        return;
    }
    setStatus (session.getStatusText() + " - " + juce::String (session.getRecordedSeconds(), 1) + " / "
                   + juce::String (grabSeconds, 0) + " s",
               false);
}

void LiveCaptureBar::setStatus (const juce::String& text, bool isError)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setTooltip (text);
    statusLabel.setColour (juce::Label::textColourId,
                           isError ? juce::Colour (0xffff6b6b) : Palette::colour (Palette::secondaryText));
}

void LiveCaptureBar::resized()
{
    auto area = getLocalBounds().reduced (2);
    recordButton.setBounds (area.removeFromRight (52).reduced (1));
    scanButton.setBounds (area.removeFromRight (52).reduced (1));
    // The menu takes half of what the buttons leave, up to 240 pixels: 192 left gives it 96, 592
    // left gives it 240.
    sourceChoice.setBounds (area.removeFromLeft (juce::jmin (240, area.getWidth() / 2)).reduced (1));
    statusLabel.setBounds (area.withTrimmedLeft (4));
}

void LiveCaptureBar::paint (juce::Graphics& g)
{
    // The button is a child and is drawn on top, so this fill shows as a thin red rim around it
    // while recording.
    if (session.isRecording())
    {
        g.setColour (juce::Colour (0xffff4b4b).withAlpha (0.25f));
        g.fillRect (recordButton.getBounds().expanded (1));
    }
}
