#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace UI
{
/** A user's own macro settings of a built-in synthesiser preset. */
struct SynthUserPreset
{
    juce::String id, name, baseId;
    std::array<float, 8> macros {};
};

/** The user's synth presets, kept in "synth_user_presets.json" (format "synth_user_presets_v1").
    A damaged file reads as no presets and is left alone until the next save. Message thread. */
class SynthUserPresets
{
public:
    /** With no file, the default one, found again at each use. */
    explicit SynthUserPresets (juce::File file = {});

    /** "synth_user_presets.json" beside the application's settings. */
    static juce::File getDefaultFile();
    juce::File getFile() const { return file == juce::File() ? getDefaultFile() : file; }

    /** The presets of the file, in their order; `error` says why when the file could not be read. */
    juce::Array<SynthUserPreset> load (juce::String* error = nullptr) const;
    /** Adds the preset, or replaces the one with the same name and base; gives it an id when it has
        none. The file is replaced only once the new text is written in full. */
    bool save (SynthUserPreset& preset, juce::String* error = nullptr) const;
    bool remove (const juce::String& presetId, juce::String* error = nullptr) const;

private:
    bool write (const juce::Array<SynthUserPreset>& presets, juce::String* error) const;

    juce::File file;
};
} // namespace UI
