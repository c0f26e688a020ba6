#include "main/files/FilesArea.h"

#include "project/MidiImportJob.h"
#include "state/AppState.h"
#include "ui/Palette.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

// Opening a MIDI file: a large one is read and sorted on a worker while the window goes on, and the
// project and the engine take it on the message thread.

void FilesArea::startMidiFileOpen (const juce::File& file)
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
        frame.setStatusText ("Importing " + reading.getFileName() + " (" + juce::String (juce::roundToInt (done * 100.0f)) + " %)");
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::accent));
    };

    const bool started = midiImportJob->start (file, [this] (Project::MidiImport&& import) { midiFileRead (std::move (import), true); },
                                               progress);

    if (! started)
    {
        frame.setStatusText ("Failed to open MIDI: " + file.getFileName() + ": no thread could be started to read it");
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::error));
        return;
    }

    progress (file, 0.0f);
}

void FilesArea::midiFileRead (Project::MidiImport&& import, bool fillEditors)
{
    const auto file = import.file;

    // A file that does not read changes nothing: the project, the engine and the editors stay.
    if (import.failed())
    {
        frame.setStatusText ("Failed to open MIDI: " + file.getFileName() + ": " + import.error);
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::error));
        return;
    }

    auto held = std::make_shared<Project::MidiImport> (std::move (import));
    openOnceFontLoaded (file, [this, held, fillEditors] { openReadMidiFile (std::move (*held), fillEditors); });
}

void FilesArea::openReadMidiFile (Project::MidiImport&& import, bool fillEditors)
{
    const auto file = import.file;
    const bool suppressedBefore = areas.mix->setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();
    openMidiFile (std::move (import));
    showOpenedSongSections();
    followOpenedFile (false);
    areas.mix->setLiveMixSwitchSuppressed (suppressedBefore);

    // The project holds the file now, so the editors show its tracks without reading it again; the
    // transport bar's progress gives way to the outcome.
    if (fillEditors)
    {
        if (panels.workspace != nullptr)
            panels.workspace->loadMidiFile (file);

        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::success));
    }
}
