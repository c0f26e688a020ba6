#pragma once

/*  What the tracks' instrument slots play, and where it comes from.

    What it owns: the General MIDI SoundFont shared by the slots and its loader; the instrument
    catalogue; the expansions' preset index; the plug-in host, and whether a VST3 scan runs. It
    puts an instrument in a track's slot by id ("default_sine", "mpc_pads", "gm_program:N",
    "midi:...", a built-in preset, a VST3, "sf2:", "sfz:", "sample:", "xpm:" paths, or a catalogue
    or expansion item), falling back so that a track is never left silent.

    What it must never do: load while an offline render owns the slots (a load then returns false
    at once), or hold the SoundFont's lock without the slot list's taken first.

    Threads: the message thread, and loader threads for assignInstrument and the file loads (which
    a cancel flag stops); the SoundFont loads on its own thread and applies its programs from
    there. VST3 plug-ins are created on the calling thread, which they expect to be the message
    thread.
*/

#include "engine/slots/DefaultSoundFont.h"
#include "engine/slots/ExpansionInstrumentIndex.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/PluginHostManager.h"
#include "library/InstrumentCatalog.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace hxv
{
class MidiSequencePlayer;
class OfflineRender;
class Pads;
class SfzInstrument;
class SoundFontPlayer;
class TrackInstrumentSlot;
class TrackSlots;

class Instruments
{
public:
    /** What the loads read: the slots and pads they load into, the player's channel programs,
        whether a render owns the slots, the engine's shutdown flag and its device figures. */
    struct Links
    {
        TrackSlots& slots;
        Pads& pads;
        MidiSequencePlayer& player;
        const OfflineRender& offlineRender;
        juce::AudioFormatManager& formats;
        const std::atomic<bool>& shuttingDown;
        const std::atomic<double>& sampleRate;
        const std::atomic<int>& blockSize;
    };

    explicit Instruments (Links links);

    /** A file load that cancel stops gives up within a piece of its file. */
    bool assignInstrument (int trackIndex, const juce::String& instrumentId, const juce::String& roleHint,
                           const juce::String& genre, const std::atomic<bool>* cancel = nullptr);
    bool assignSoundFontProgram (int trackIndex, int program, int bank);
    /** A SoundFont file as the slot's instrument, with no fallback: the General MIDI font is shared
        and plays the channel's program (a kit on the drum channel), another font its first preset.
        A chooser's pick and a project's load both come here, so both play the same. */
    bool loadSoundFontFileIntoSlot (int trackIndex, const juce::String& path, const juce::String& id,
                                    const std::atomic<bool>* cancel = nullptr);
    /** A SoundFont file read (off the message thread) into a copy in no slot, so that a pick proves
        its file before its track names it; null, with why, when it does not read. The General MIDI
        font's copy shares the loaded font. */
    std::unique_ptr<SoundFontPlayer> readSoundFontCopy (const juce::String& path, juce::String& error,
                                                        const std::atomic<bool>* cancel = nullptr);
    /** A copy readSoundFontCopy made into the track's slot, playing as loadSoundFontFileIntoSlot
        would play its file. */
    bool installTrackSoundFont (int trackIndex, std::unique_ptr<SoundFontPlayer> copy, const juce::String& path,
                                const juce::String& id);
    /** Installs an SFZ instrument loaded off the message thread in the track's slot. */
    bool installTrackSfzInstrument (int track, std::unique_ptr<SfzInstrument> instrument, const juce::String& path,
                                    const juce::String& instrumentId);
    /** Loads a sample file across the track's keyboard, then renames the track when a name is
        given, even when the file did not load. */
    void loadTrackSample (int trackIndex, const juce::String& path, const juce::String& name);
    juce::String getTrackInstrumentId (int trackIndex) const;
    bool isTrackBuiltInSynth (int trackIndex) const;
    bool setTrackPluginState (int trackIndex, const juce::String& base64State);
    juce::String getTrackPluginState (int trackIndex);
    /** The track's hosted plug-in, null for a missing slot or one without a plug-in. */
    IHostedInstrument* getTrackHostedInstrument (int trackIndex) const;
    void clearTrackPlugin (int trackIndex);

    //==============================================================================
    void applyGmProgramsToTracks (bool waitForLoader, bool onlyDefaultSineSlots);
    /** Waits for a SoundFont load still running, or programs it left to apply, and gives the
        stand-in slots their programs. */
    void applyPendingGmPrograms();
    /** While the General MIDI font still loads, keeps `then` to run on the message thread once the
        load has ended and its programs are in, and gives true; gives false, keeping nothing, when no
        load runs. A later call replaces what an earlier one kept. Message thread. */
    bool runOnceGmProgramsApplied (std::function<void()> then);
    bool ensureDefaultSoundFont();
    void startDefaultSoundFontLoad();
    void waitForSoundFontLoader();
    bool isDefaultSoundFontLoaded() const noexcept { return defaultSoundFont.isLoaded(); }
    bool isDefaultSoundFontLoadingOrLoaded() const noexcept { return defaultSoundFont.isLoadingOrLoaded(); }
    /** Replaces how the default SoundFont file is read (before the load starts); tests slow it down. */
    void setDefaultSoundFontReader (DefaultSoundFont::FontReader reader) { defaultSoundFont.setFontReader (std::move (reader)); }
    /** A running load drops its result; returns once the loader has ended. */
    void shutDownSoundFontLoader();

    //==============================================================================
    InstrumentCatalog& getInstrumentCatalog() noexcept { return instrumentCatalog; }
    ExpansionInstrumentIndex& getExpansionIndex() noexcept { return expansionIndex; }
    PluginHostManager& getPluginHost() noexcept { return pluginHost; }
    std::map<juce::String, juce::StringArray> getExpansionPresetsByCategory() const;
    int scanExpansionsFolder (const juce::File& folder);
    /** A copy taken under the index's lock, since a scan may rebuild the index meanwhile. */
    std::optional<InstrumentPresetRecord> findExpansionPreset (const juce::String& id) const;
    bool isVst3ScanRunning() const noexcept { return vst3ScanRunning.load() || pluginHost.isScanning(); }
    /** Set by whoever scans for VST3 plug-ins while the scan runs. */
    std::atomic<bool> vst3ScanRunning { false };

private:
    bool isDefaultSoundFontPath (const juce::String& path) const;
    /** The shared General MIDI font's program for the track's channel (its kit on the drum channel). */
    bool playDefaultFontProgram (TrackInstrumentSlot& slot, int trackIndex, const juce::String& id);
    std::unique_ptr<IHostedInstrument> createHostedInstrument (const juce::String& pluginId);

    Links links;
    DefaultSoundFont defaultSoundFont;
    std::function<void()> afterGmPrograms; // message thread
    mutable ExpansionInstrumentIndex expansionIndex; // its lock is taken by const lookups
    InstrumentCatalog instrumentCatalog;
    PluginHostManager pluginHost;
};
} // namespace hxv
