#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "util/TaskThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The studio files panel: the songs, stems and renders in the studio folder. Message thread only. */
class RecentFilesPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void fileOpenRequested (const juce::File& /*file*/) {}
        virtual void referenceAnalyzeRequested (const juce::File& /*file*/) {}
        virtual void audioTrackAddRequested (const juce::File& /*file*/, bool /*atPlayhead*/, bool /*copyIntoImports*/) {}
        virtual void masterAuditionRequested (const juce::File& /*file*/) {}
        virtual void chopFileRequested (const juce::String& /*filePath*/, int /*mode*/, bool /*openInEditor*/) {}
    };

    RecentFilesPanel (AppState& appState, hxv::AudioEngine& engine);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setStudioFolder (const juce::File& folder);
    /** A listed file was opened (double-click or "Open"). */
    void openFile (const juce::File& file);
    const juce::File& getStudioFolder() const noexcept { return studioFolder; }
    /** Lists the studio folder again when it exists (always when forced). */
    void rescan (bool force);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] AppState& appState;
    [[maybe_unused]] hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;
    juce::File studioFolder;
    juce::StringArray fileNames;
    util::TaskThreads listing; // last, so the listing is joined before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecentFilesPanel)
};
