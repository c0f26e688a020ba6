#pragma once

/*  A generation's result applied to the project, the engine and the views.

    What it is for: the steps that turn one result into the song in hand: the project's tracks and
    their instruments, the send levels or a regeneration's kept mix, the tempo, the mastered
    reference, and what the views show of it.
    What it must never do: decide whether a result is taken (the request cycle drops a cancelled,
    failed or repeated one before it gets here), or rebuild the engine's MIDI while it holds it.
    Thread: the message thread; the MIDI refresh hold is let go in a posted step, dropped once this
    is gone. A result that lands while the General MIDI font is still loading on its own thread
    waits for it on a timer, so the window never waits for the font. A big song's MIDI is read on a
    worker meanwhile the window goes on; results still land in the order they came.
*/

#include "backend/GenerationResult.h"
#include "main/common/SoundFontLoadWait.h"
#include "util/TaskThreads.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class ProjectEngineSync;

namespace Project
{
class MidiImportJob;
struct MidiImport;
}

namespace hxv
{
class AudioEngine;
}

/** What applying a result did, for the views that show it. */
struct AppliedGeneration
{
    juce::String shownFile;             // the mastered reference when it exists, else the MIDI file
    bool masteredReferenceLoaded = false;
    bool regeneration = false;
    juce::String repairedBarsLabel;     // "REPAIRED BARS 5-8 [Bass]: 3 notes updated" for a regeneration
    juce::String regenerationMessage;   // "Regenerated bars 5-8 [Bass] (3 notes updated) cleanly!"
    int repairedStartBar = 0;           // the regenerated bars, 0-based with an exclusive end
    int repairedEndBar = 0;
    juce::StringArray repairedTracks;
    bool offerRevert = false;           // the regeneration's card offers Revert
    juce::String headerMode;            // "Backend mastered reference", "Dry MIDI fallback", ...
    int tempo = 0;                      // the tempo the views show, 40..240
};

/** The regeneration in flight, as the regeneration flow leaves it for the apply step. */
struct RegenerationBookkeeping
{
    bool inFlight = false;
    bool isRepair = false;
    bool repairPending = false;
    bool repairCard = false;
    int pendingStartBar = 0;            // 0-based
    int pendingEndBar = 0;              // exclusive
    juce::StringArray pendingTracks;
    juce::StringArray pendingSections;

    void clear();
};

/** What the requests say and the songs they brought: the request cycle writes them, the apply
    steps read them and take the song's own prompt and genre. */
struct SongRequestFacts
{
    juce::String genreId { "auto" };
    juce::String lastPrompt, lastConcreteGenreId;
    juce::String requestedPrompt;       // of the newest song request, until its song lands
    RegenerationBookkeeping regeneration;
};

class GenerationResultApply
{
public:
    /** What applying a result needs of the window. Every operation has an empty default. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The views follow a result now in the project and the engine: sections, audit, studio
            folder, tempo, header, stem roles, mixer, reference state, take lanes, overlay. */
        virtual void generationResultApplied (const GenerationResult&, const AppliedGeneration&) {}
        virtual bool isProgressOverlayInBackground() { return false; }
        virtual bool isProgressOverlayShowingFinished() { return false; }
        virtual void showGenerationSummaryFor (const GenerationResult&) {}
        /** While held, project changes must not rebuild the engine's MIDI: a result replaces it. */
        virtual void midiRefreshHoldChanged (bool /*held*/) {}
    };

    GenerationResultApply (AppState& appState, hxv::AudioEngine& engine, ProjectEngineSync& engineSync,
                           SongRequestFacts& facts, std::function<void (const juce::String&)> setStatus,
                           Host& host);
    ~GenerationResultApply();

    /** Turns one result into project content, engine state and view updates; while the engine's
        General MIDI font is still loading, once it has loaded, results kept in their order. */
    void apply (const GenerationResult& result);
    /** A result is waiting for the General MIDI font. */
    bool isWaitingForSoundFont() const noexcept { return soundFontWait.isWaiting(); }
    /** A result's MIDI is being read on a worker, or a result waits behind one that is. */
    bool isReadingSong() const noexcept { return ! reads.empty(); }

    /** The genre a result's tracks get their instruments by: the song's, else the project's, else
        the selector's. */
    juce::String currentGenre() const;
    /** Set while a result replaces the project's MIDI, so project changes do not rebuild it meanwhile. */
    bool isMidiRefreshHeld() const noexcept { return midiRefreshHeld; }

private:
    /** A result whose MIDI is read (none when it names no file), or still being read by its job. */
    struct SongRead
    {
        GenerationResult result;
        std::unique_ptr<Project::MidiImportJob> job;
        std::shared_ptr<std::optional<Project::MidiImport>> midi;
        bool ready = false;
    };

    void readThenApply (const GenerationResult& result);
    void readFinished (const Project::MidiImportJob* job, Project::MidiImport&& import);
    void applyReadSongs();
    void applyNow (const GenerationResult& result, std::optional<Project::MidiImport>& midi);
    void reportRegeneration (const GenerationResult& result, AppliedGeneration& applied);
    void loadResultMidi (const GenerationResult& result, std::optional<Project::MidiImport>& midi);
    void loadMasteredReference (const GenerationResult& result, bool regeneration, AppliedGeneration& applied);

    AppState& appState;
    hxv::AudioEngine& engine;
    ProjectEngineSync& engineSync;
    SongRequestFacts& facts;
    std::function<void (const juce::String&)> setStatus;
    Host& host;
    bool midiRefreshHeld = false;
    bool applyingReadSongs = false;
    SoundFontLoadWait soundFontWait;
    std::deque<SongRead> reads; // in the order the results came
    util::TaskThreads readFileReleases; // frees a song's read file once the project has its notes

    JUCE_DECLARE_WEAK_REFERENCEABLE (GenerationResultApply)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerationResultApply)
};
