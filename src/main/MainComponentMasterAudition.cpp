#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "ui/Palette.h"

// Auditioning a rendered mix as the master reference: the engine plays the file while the
// project's tracks and effects stay as they are.

void MainComponent::masterReferenceAuditionRequested (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    const auto name = file.getFileName();

    if (! audioEngine.loadAudioFile (file))
    {
        showImportStatus ("Failed to load Master Reference: " + name, true);
        repaint();
        return;
    }

    appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
    updateMasterReferenceState (false);
    showImportStatus ("Auditioning Master Reference: " + name, false);
    repaint();
}
