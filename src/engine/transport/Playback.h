#pragma once

/*  What the transport plays and how it is driven.

    What it owns: the audio file the transport may play and whether the MIDI sequence plays over
    it, whether audio is recorded, the test tone's switch and the count of live MIDI updates. Its
    operations: play, pause, stop and seek, tempo and loop changes that move the sources, the MIDI
    and audio-file loads, the session reset, recording and the status line. It keeps the Transport
    part in step with the sources and posts the transport's and the recording's changes.

    What it must never do: run its operations off the message thread; the render only reads its
    flags and moves the audio file through getAudioFile().

    Threads: every operation on the message thread; the live render reads the flags and renders the
    audio file each block, the offline render reads them while the live output waits. The flags are
    atomics.
*/

#include "engine/tracks/AudioClipInfo.h"
#include "engine/transport/AudioFileSource.h"
#include "engine/transport/PlaySequence.h"
#include "engine/transport/TransportState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace hxv
{
class AudioInputs;
class AudioTrackEngine;
class Audition;
class EngineListener;
class EngineNotices;
class FxChains;
class Instruments;
class LiveRender;
class MidiSequencePlayer;
class NoteRouting;
class OfflineRender;
class PadControllerOutput;
class Pads;
class TrackSlots;
class Transport;

class Playback
{
public:
    /** The parts it moves, all the engine's. */
    struct Links
    {
        Transport& transport;
        MidiSequencePlayer& midiPlayer;
        AudioTrackEngine& audioTrackEngine;
        TrackSlots& trackSlots;
        Pads& pads;
        Audition& audition;
        NoteRouting& noteRouting;
        Instruments& instruments;
        FxChains& fxChains;
        AudioInputs& audioInputs;
        LiveRender& liveRenderer;
        const OfflineRender& offlineRenderer;
        EngineNotices& notices;
        PadControllerOutput& padControllerOutput;
        juce::AudioFormatManager& formatManager;
        std::atomic<bool>& autoStopPending;
        const std::atomic<bool>& initialised;
        const std::atomic<double>& sampleRate;
        const std::atomic<int>& blockSize;
        /** Input plus output latency in samples, what a take is moved back by. */
        std::function<int()> recordingLatency;
    };

    explicit Playback (Links);

    void play();
    void pause();
    void stop();
    void setPosition (double seconds, bool resetVoices);
    double getCurrentPosition() const;
    double getTotalLength() const;
    void setBpm (double newBpm);
    void setPlaybackTempo (double targetTempo);
    void setLoopEnabled (bool on);
    void setMidiRecordMode (bool on);
    void setMidiSequenceMode (bool on);
    bool isMidiSequenceMode() const noexcept { return midiSequenceMode.load(); }
    bool usesAudioFileSource() const noexcept;
    bool hasPlayableContent() const;

    bool loadAudioFile (const juce::File& file);
    void unloadAudioFile();
    bool isAudioFileLoaded() const noexcept { return audioFile.isLoaded(); }
    /** The rendered audio file's length in seconds, 0 when none is loaded. */
    double getLoadedAudioLength() const { return audioFile.getLength(); }
    juce::String getLoadedAudioFilePath() const { return audioFile.getPath(); }
    /** The renders play, prepare and release it. */
    AudioFileSource& getAudioFile() noexcept { return audioFile; }

    void setMidiFile (const juce::MidiFile& file);
    /** Stops and unloads the audio file as setMidiFile does, and gives a ticket for the sequence
        now prepared off the message thread; any later load of the engine's MIDI, or a later
        ticket, outdates it. */
    juce::uint64 beginPreparedSequence();
    /** Plays the prepared sequence from where the transport stands, handed over as a live update
        is (constant time, an audio file loaded meanwhile kept); false, dropping it, when a newer
        load came after its ticket. */
    bool setPreparedSequence (juce::uint64 ticket, std::unique_ptr<PlaySequence> sequence);
    void updateMidiFileLive (const juce::MidiFile& file);
    /** The same with a sequence already prepared; the message thread never waits for a block. */
    void updateSequenceLive (std::unique_ptr<PlaySequence> sequence);
    /** How many live MIDI updates it has taken, so a caller can see one edit cost one. */
    int getLiveMidiUpdateCount() const noexcept { return liveMidiUpdates.load (std::memory_order_relaxed); }
    /** The file is read first; one that does not load changes nothing. */
    bool loadMidiFile (const juce::File& file);
    /** The same for a file already read, perhaps on another thread. */
    bool loadMidiFile (const juce::MidiFile& midi);
    /** The same for a file's sequence prepared on another thread. */
    bool loadMidiFile (std::unique_ptr<PlaySequence> fileSequence);
    void clearMidiSequence();
    bool isMidiSequenceLoaded() const noexcept;
    /** True while a Play waits for the General MIDI font to load; it then plays. */
    bool isWaitingForFontToPlay() const noexcept { return playAfterFontLoad; }
    void resetSession();

    bool startRecording (const juce::String& takesFolder);
    bool isRecordingAudio() const noexcept { return audioRecording.load(); }
    std::vector<RecordedTake> stopRecording (bool addTakesAsClips);

    /** One line for the status bar: transport, test tone, audio file, MIDI events, level, position. */
    juce::String getStatusSummary() const;
    bool setTestTone (bool on);
    bool isTestToneOn() const noexcept { return testToneOn.load(); }
    void allNotesOffAllSlots (bool allowTailOff);

private:
    using Listener = EngineListener;

    void setTransportState (TransportState newState);
    void letWaitingPlayGo (TransportState endsAs);
    void ensureRecordingSequence();
    void startPlayer();
    void requestSlotRampResets();
    void clearSlotMeters();

    Links links;
    AudioFileSource audioFile;
    std::atomic<bool> midiSequenceMode { false };
    std::atomic<bool> audioRecording { false };
    std::atomic<bool> testToneOn { false };
    bool playAfterFontLoad = false; // message thread: Play was pressed while the font loads
    std::atomic<int> liveMidiUpdates { 0 };

    JUCE_DECLARE_NON_COPYABLE (Playback)
};
} // namespace hxv
