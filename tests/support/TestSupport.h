#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testsupport
{
/** Runs the message loop until the condition holds or the time-out passes; returns the condition.
    The default is generous: a loaded machine may take seconds for what a quiet one does at once. */
bool runUntil (const std::function<bool()>& condition, int timeoutMs = 30000);

/** Runs the message loop for a while, for asynchronous work that has no condition to wait on. */
void pumpMessages (int milliseconds = 50);

/** A one-keygroup MPC program file ("Keygroup" or "Drum") named `name`, its folders made. */
void writeMpcProgram (const juce::File& file, const juce::String& type, const juce::String& name);

/** Writes the component's image as a PNG into the build's test output folder; returns the file. */
juce::File writeSnapshot (juce::Component& component, const juce::String& name);

/** The first button under root (depth first) whose text is `text`; null when there is none. */
juce::Button* findButtonByText (juce::Component& root, const juce::String& text);

/** The folder of the build where tests leave files for people to look at. */
juce::File testOutputFolder();

/** A mouse event on `target` (its own coordinates) for calling its mouse handlers directly. */
juce::MouseEvent mouseEventFor (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods,
                                juce::Point<float> downAt, int clicks = 1);
inline juce::MouseEvent mouseEventFor (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    return mouseEventFor (target, at, mods, at);
}

/** Writes the tracks as a standard MIDI file, replacing the file; false when it cannot be written. */
bool writeMidiFile (const juce::File& file, std::initializer_list<const juce::MidiMessageSequence*> tracks,
                    int ticksPerQuarterNote = 480);

/** Points HOME at a folder of the test's own while it lives (and so the user's music folder, and
    the home of a backend started meanwhile), so no real folder of the user is touched. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home);
    ~ScopedHome();

private:
    juce::String previous;
    bool hadHome = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedHome)
};

/** The property names of a JSON object, in order; empty for anything else. */
juce::StringArray keysOf (const juce::var& object);

/** The whole of an audio file; an empty buffer when it cannot be read or holds nothing. */
juce::AudioBuffer<float> readAudioFile (const juce::File& file);

/** A fresh folder that is deleted with the object. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
} // namespace testsupport
