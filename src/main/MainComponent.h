#pragma once

#include "app/AppState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hxv
{
class AudioEngine;
}

/** The main window's content: wires the application state and the audio engine to the views.
    Both are owned by the application and outlive this component. Message thread only.
*/
class MainComponent : public juce::Component, private AppState::Listener
{
public:
    MainComponent (AppState& appState, hxv::AudioEngine& engine);
    ~MainComponent() override;

    /** Saves to the current project file, or asks for a file first when `saveAs` or `midiOnly`
        is set or there is none. `onDone` (may be empty) is called once with the outcome;
        a cancelled dialog gives false.
    */
    void saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone);

    /** The save dialog's starting file: a time-stamped session name in the output folder. */
    juce::File proposedSaveFile (const juce::String& extension, juce::Time now) const;

    /** Completion of the save dialog; an empty file means it was cancelled. */
    void handleSaveChooserResult (const juce::File& chosen,
                                  const juce::String& defaultExtension,
                                  std::function<void (bool saved)> onDone);

    const juce::String& getStatusText() const noexcept { return statusText; }
    void setStatusText (const juce::String& text);

    void paint (juce::Graphics&) override;

private:
    void projectCleared() override;

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::String statusText;
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
