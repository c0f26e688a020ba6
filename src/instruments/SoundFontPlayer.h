#pragma once

#include "instruments/SoundFontSynth.h"
#include "instruments/SoundFontToneFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace hxv
{
struct SoundFontPresetInfo
{
    int index = 0;
    int bank = 0;
    int program = 0;
    juce::String name;
};

struct SoundFontPlayerEvent
{
    enum Type { noteOn = 0, noteOff = 1, stopNote = 2, pitchWheel = 3, pitchBendRange = 4, controller = 5 };

    int type = noteOn;
    int preset = -1; // -1: the selected preset
    int key = 0;     // the value for pitch wheel and bend range, the number for a controller
    int value = 0;
    float velocity = 0.0f;
};

/** The SoundFont 2 instrument of a MIDI track: one channel of a loaded (or shared) font.

    The audio thread calls renderBlock, which only tries the render lock and renders silence for the
    piece when another thread holds it; events wait in a fixed queue meanwhile, so nothing is lost.
    Loading, sharing, preparation and the voice stops take the render lock and run on other threads. */
class SoundFontPlayer
{
public:
    static constexpr int queueSize = 2048;
    static constexpr int voiceLimit = 64;

    SoundFontPlayer();
    ~SoundFontPlayer();

    /** Reads the file (without holding the render lock) and swaps it in; false leaves the player empty.
        A read whose cancel flag turns true gives up between chunks and fails. */
    bool loadFromFile (const juce::String& path, const std::atomic<bool>* cancel = nullptr);
    /** The same from a stream the caller opened; path names the font for getFilePath. */
    bool loadFromStream (const SoundFontStream& stream, const juce::String& path);
    /** Plays the other player's presets and samples with voices of its own. */
    bool shareFrom (SoundFontPlayer& other);
    void unload();
    bool isLoaded() const noexcept { return loaded.load(); }
    /** Why the last load or share failed; empty after a success. */
    juce::String getLastError() const;

    void prepareToPlay (double sampleRate, int blockSize);

    void selectPreset (int index);
    int getSelectedPreset() const noexcept { return selectedPreset.load(); }
    int findPreset (int bank, int program) const;
    SoundFontPresetInfo getPresetInfo (int index) const;
    int getNumPresets() const;
    juce::String getFilePath() const;

    void pushEvent (const SoundFontPlayerEvent& event);
    void queueNote (int key, float velocity);
    void handleController (int controller, int value);

    /** Audio thread. Adds the instrument to buffer [start, start + count); the caller keeps that in range. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    void allNotesOff();
    void stopAllVoices();

    // The names the engine's track slot calls these by.
    bool shareSoundFontFrom (SoundFontPlayer& other) { return shareFrom (other); }
    void stopAllVoicesNow() { stopAllVoices(); }

private:
    void playbackReset();
    void resetRenderState();
    void resetSynthChannel();
    void applyOutputSettings();
    void rebuildPresetList (const SoundFontBank& bank);
    void restoreTuning();
    void endGlide();
    void dispatch (const SoundFontPlayerEvent& event, int& noteOnsThisCall);
    void dispatchController (int controller, int value);
    void applyChannelVolume();
    void applyChannelPan();
    void setPitchBendRange (float semitones);
    void quickReleaseAll();
    void discardQueuedEvents();
    void renderChunk (float* interleaved, int frames);
    void installSynth (std::unique_ptr<SoundFontSynth> newSynth, const juce::String& path);
    bool finishLoad (std::unique_ptr<SoundFontSynth> font, const juce::String& path, const juce::String& error);

    std::unique_ptr<SoundFontSynth> synth;
    std::atomic<bool> loaded { false };

    juce::CriticalSection stateLock;
    juce::String filePath;
    std::vector<SoundFontPresetInfo> presetList;
    juce::String lastError;

    double sampleRate = 44100.0;
    int blockSize = 512;
    std::atomic<int> selectedPreset { 0 };
    std::atomic<bool> presetChanged { false };
    float outputGain = 1.0f;
    float globalGainDb = -0.5f;
    std::vector<float> renderBuffer;

    juce::AbstractFifo eventQueue { queueSize };
    std::array<SoundFontPlayerEvent, queueSize> events {};
    std::atomic<uint32_t> pushLock { 0 };

    // Render state: only touched under renderLock.
    std::array<uint8_t, 128> heldKeyCount {};
    int heldKeysTotal = 0;
    int modulation = 0;
    bool portamentoOn = false;
    int portamentoTime = 0;
    int brightness = 64;
    int volume14 = 16383, expression14 = 16383, pan14 = 8192;
    int lastNote = -1;
    float glideSemitones = 0.0f;
    double vibratoPhase = 0.0;
    float baseTuning = 0.0f;
    bool tuningOffsetActive = false;
    int rpnMsb = 127, rpnLsb = 127, dataMsb = 2, dataLsb = 0;

    SoundFontToneFilter toneFilter;

    juce::CriticalSection renderLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontPlayer)
};
} // namespace hxv
