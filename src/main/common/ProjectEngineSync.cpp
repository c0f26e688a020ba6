/*
 * Carries the whole project into the engine in a fixed order: MIDI tracks, then audio tracks, then
 * effect chains. syncTracksToEngine picks the genre and passes on the problem text that
 * syncProjectToEngine returns. syncAudioTracks is a step of that full pass and also runs alone
 * when the follower reports an audio change. Apart from the constructor, each method here asserts
 * the message thread.
 */
#include "main/common/ProjectEngineSync.h"

#include "backend/GenerationResult.h"
#include "engine/AudioEngine.h"
#include "main/common/ResultInstruments.h"
#include "state/AppState.h"
#include "util/ThreadChecks.h"

ProjectEngineSync::ProjectEngineSync (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state), engine (audioEngine), sessionSync (state, audioEngine), sequenceBuilder (audioEngine)
{
}

void ProjectEngineSync::playProjectSequences()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    sequenceBuilder.play (appState.getProjectState());
}

void ProjectEngineSync::finishProjectSequences()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    sequenceBuilder.finishNow (appState.getProjectState());
}

void ProjectEngineSync::syncTracksToEngine()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto genre = genreSource ? genreSource() : appState.getGenre();

    // With no sink set the text is dropped; a caller that needs it takes the return value of
    // syncProjectToEngine.
    if (const auto problem = syncProjectToEngine (genre); problem.isNotEmpty() && statusSink)
        statusSink (problem);
}

juce::String ProjectEngineSync::syncProjectToEngine (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto report = syncMidiTracksToEngine (appState.getProjectState(), engine, genre, fileLoadStarter);
    syncAudioTracks();
    sessionSync.pushFxChainsToEngine();
    return report.statusText;
}

// clipFileStamps is a member, so it is carried from one sync to the next.
void ProjectEngineSync::syncAudioTracks()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto& projectFile = appState.currentFile;
    // The absolute-path test comes first because juce::File expects one; otherwise the folder
    // stays an empty File.
    const auto folder = juce::File::isAbsolutePath (projectFile) && juce::File (projectFile).existsAsFile()
                            ? juce::File (projectFile).getParentDirectory()
                            : juce::File();
    // with the project's chains
    syncAudioTracksToEngine (appState.getProjectState(), engine, folder, &clipFileStamps);
}

void ProjectEngineSync::applyResultInstruments (const GenerationResult& result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    ResultInstrumentTargets targets { appState.getProjectState(), projectMetadataLookup, {},
                                      engine.getInstruments().isDefaultSoundFontLoadingOrLoaded() };
    applyInstrumentsUsed (result, targets);
    applyInstrumentPatches (result, targets);
}
