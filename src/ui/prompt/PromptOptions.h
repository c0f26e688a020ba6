#pragma once

/*  The prompt panel's generation options: the length (the duration box's preset, the bars slider
    and the length the last request took), the genre and tempo a genre pick left, and the vocal
    pocket; and what a request takes from them ("duration_seconds", the automatic prompt).

    What it owns: those values. The duration controls (ui/prompt/DurationControls.h) and the
    composer belong to the panel; the options keep the controls in step with the chosen length. A
    chosen length is stored with the active thread in the project.

    Threads: the message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

class AppState;
class DurationControls;

class PromptOptions
{
public:
    /** A prompt's length: bars in 4..256, the seconds it came from (0 for bars), and whether it
        was chosen rather than taken from the state's default. */
    struct PromptLength
    {
        int bars = 8;
        double seconds = 0.0;
        bool explicitLength = false;
    };

    /** What the options reach of the panel. */
    struct Links
    {
        AppState& appState;
        juce::TextEditor& composer;
        DurationControls& controls;
        /** The thread a chosen length is stored with. */
        std::function<juce::String()> activeThreadId;
        /** A length was stored in the project. */
        std::function<void()> stored;
        /** The planner provider's family and label, as a request names them. */
        std::function<std::pair<juce::String, juce::String>()> plannerProvider;
        /** The chosen length changed what the panel shows. */
        std::function<void()> relayout;
    };

    explicit PromptOptions (Links links);

    /** The options object a generation request carries. */
    juce::var buildGenerationOptions() const;
    /** The composer's text, or a sentence of the chosen length, genre and tempo. */
    juce::String composeAutoPrompt() const;
    void setGenreContext (const juce::String& genreId, const juce::String& genreLabel, int bpm);
    const juce::String& getGenreId() const noexcept { return genreId; }
    void setVocalPocket (bool enabled) noexcept { vocalPocket = enabled; }
    bool isVocalPocketEnabled() const noexcept { return vocalPocket; }

    /** Selects the duration box's preset without storing it. */
    void selectDurationPreset (int presetId);
    void applyDurationPreset (int presetId, bool store);
    /** The bars slider moved: a chosen bar count, stored with the thread. */
    void barsChosen (int bars);
    void setBarsValue (int bars);
    /** The application's bar count and the slider, without a preset. */
    void applyBars (int bars);
    /** Puts the thread's stored length choice (else the chat's) back into the duration box. */
    void restoreThreadDurationPreset (const juce::String& threadId);
    /** A chosen duration keeps its seconds: the bars follow the new tempo. */
    void followTempo (int bpm);

    PromptLength resolvePromptLength (const juce::String& prompt) const;
    /** The length the request about to be sent takes. */
    void noteRequestLength (const PromptLength& length) noexcept;
    /** The chosen duration's seconds, else those of the last request. */
    double getSessionSeconds() const noexcept;

    bool isExplicitLength() const noexcept { return durationPresetActive; }
    double getDurationSeconds() const noexcept { return durationPresetSeconds; }

private:
    void storeDurationPreset (int presetId, double seconds);

    Links links;
    bool durationPresetActive = false;
    double durationPresetSeconds = 0.0;
    double requestSeconds = 0.0;
    bool requestSecondsExplicit = false;
    juce::String genreId, genreLabel;
    int genreBpm = 0;
    bool vocalPocket = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptOptions)
};
