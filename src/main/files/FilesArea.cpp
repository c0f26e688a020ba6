/*
 * Builds the files area from the shared context and holds the calls with which the frame drops
 * pending reads, asks about them and waits for a bounce.
 */
#include "main/files/FilesArea.h"

#include "main/common/ProjectEngineSync.h"
#include "main/files/ExportCommands.h"
#include "project/MidiImportJob.h"
#include "state/AppState.h"
#include "state/ProjectOpenJob.h"
#include "ui/arrangement/AudioImportQueue.h"

FilesArea::FilesArea (AreaContext& context)
    : appState (context.appState),
      audioEngine (context.engine),
      frame (context.frame),
      areas (context.areas),
      engineSync (context.engineSync),
      panels (context.panels),
      announcements (context.announcements),
      timeline (context.timeline),
      exports (std::make_unique<ExportCommands> (context.engine))
{
    // A save the last run never finished left its temporary file; the file it was replacing stands.
    appState.removeLeftoverSaveFiles();
}

// Defaulted here, where the types the header only forward-declares are complete, as the unique_ptr
// members need to delete them.
FilesArea::~FilesArea() = default;

void FilesArea::stopMidiImport()
{
    midiImportJob.reset();
    projectOpenJob.reset();
}

bool FilesArea::hasOpenInFlight() const
{
    // A job object stays after its first use, so its reading state is asked, not just its
    // existence.
    return (midiImportJob != nullptr && midiImportJob->isReading()) || (projectOpenJob != nullptr && projectOpenJob->isReading())
           || fontWait.isWaiting();
}

void FilesArea::waitForBounce() { exports->join(); }
