/*
 * Forwards the window's save, open, drop, import and export requests to the files area without
 * changing them. Most check first that they run on the message thread, since the work behind them
 * touches components and the project.
 */
#include "main/MainComponent.h"

#include "main/files/FilesArea.h"
#include "util/ThreadChecks.h"

// The files' entry points: each hands over to the files area, which carries it out.

void MainComponent::saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The callback is moved along, so this method must not use it after the call; its argument
    // tells whether the save went through.
    files->saveProject (saveAs, midiOnly, std::move (onDone));
}

void MainComponent::handleSaveChooserResult (const juce::File& chosen, const juce::String& defaultExtension,
                                             std::function<void (bool saved)> onDone)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    files->handleSaveChooserResult (chosen, defaultExtension, std::move (onDone));
}

//==============================================================================
void MainComponent::fileOpenRequested (const juce::File& file)
{
    files->openFile (file);
}

void MainComponent::auditionMasterReference (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    files->auditionMasterReference (file);
}

void MainComponent::masterReferenceAuditionRequested (const juce::File& file)
{
    files->auditionMasterReference (file);
}

bool MainComponent::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // Any drag with at least one path is accepted, whatever its type; sorting the files out is
    // left to the drop.
    return ! paths.isEmpty();
}

void MainComponent::filesDropped (const juce::StringArray& paths, int, int)
{
    // The drop position is not used: files land the same way wherever they are let go.
    files->filesDropped (paths);
}

//==============================================================================
void MainComponent::audioImportRequested (const juce::File& file, bool atPlayhead, bool copyIntoImports)
{
    // The success value is dropped here, as a listener callback has nobody to give it to. The
    // method below returns it to direct callers.
    files->importAudioFileAsTrack (file, atPlayhead, copyIntoImports);
}

bool MainComponent::importAudioFileAsTrack (const juce::File& file, bool atPlayhead, bool copyIntoImports)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return files->importAudioFileAsTrack (file, atPlayhead, copyIntoImports);
}

//==============================================================================
void MainComponent::exportMixWav()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    files->exportMixWav();
}

void MainComponent::exportMasterWav()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    files->exportMasterWav();
}

void MainComponent::exportLiveMixWav()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    files->exportLiveMixWav();
}
