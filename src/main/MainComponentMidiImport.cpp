#include "main/MainComponent.h"

#include "main/mix/MixArea.h"
#include "ui/Palette.h"

// Opening a MIDI file: a large one is read and sorted on a worker while the window goes on, and the
// project and the engine take it on the message thread.

void MainComponent::startMidiFileOpen (const juce::File& file)
{
    if (! Project::importsInBackground (file))
    {
        midiFileRead (Project::readMidiImport (file), false);
        return;
    }

    if (midiImportJob == nullptr)
        midiImportJob = std::make_unique<Project::MidiImportJob>();

    const auto progress = [this] (const juce::File& reading, float done)
    {
        setStatusText ("Importing " + reading.getFileName() + " (" + juce::String (juce::roundToInt (done * 100.0f)) + " %)");
        transportBar->setStatusMessage (statusText, juce::Colour (Palette::accent));
    };

    const bool started = midiImportJob->start (file, [this] (Project::MidiImport&& import) { midiFileRead (std::move (import), true); },
                                               progress);

    if (! started)
    {
        setStatusText ("Failed to open MIDI: " + file.getFileName() + ": no thread could be started to read it");
        transportBar->setStatusMessage (statusText, juce::Colour (Palette::error));
        return;
    }

    progress (file, 0.0f);
}

void MainComponent::midiFileRead (Project::MidiImport&& import, bool fillEditors)
{
    const auto file = import.file;

    // A file that does not read changes nothing: the project, the engine and the editors stay.
    if (import.failed())
    {
        setStatusText ("Failed to open MIDI: " + file.getFileName() + ": " + import.error);
        transportBar->setStatusMessage (statusText, juce::Colour (Palette::error));
        return;
    }

    const bool suppressedBefore = mix->setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();
    openMidiFile (std::move (import));
    showOpenedSongSections();
    finishFileOpen (file, false);
    mix->setLiveMixSwitchSuppressed (suppressedBefore);

    // The project holds the file now, so the editors show its tracks without reading it again; the
    // transport bar's progress gives way to the outcome.
    if (fillEditors)
    {
        if (workspace != nullptr)
            workspace->loadMidiFile (file);

        transportBar->setStatusMessage (statusText, juce::Colour (Palette::success));
    }
}
