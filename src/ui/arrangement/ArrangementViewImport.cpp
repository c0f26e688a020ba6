#include "ui/arrangement/ArrangementView.h"

namespace UI
{
bool ArrangementView::isSupportedAudioFile (const juce::File&) { return false; }

bool ArrangementView::isInterestedInFileDrag (const juce::StringArray&) { return false; }

void ArrangementView::fileDragEnter (const juce::StringArray&, int, int) {}

void ArrangementView::fileDragMove (const juce::StringArray&, int, int) {}

void ArrangementView::fileDragExit (const juce::StringArray&) {}

void ArrangementView::filesDropped (const juce::StringArray&, int, int) {}

void ArrangementView::showImportAudioChooser (int, double) {}

bool ArrangementView::importAudioFileToTrack (int, const juce::File&, double) { return false; }
} // namespace UI
