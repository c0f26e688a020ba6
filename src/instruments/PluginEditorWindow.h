#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hxv
{
/**
    A window showing a hosted plug-in's editor, or the generic parameter editor when the plug-in has
    none or its editor is already shown elsewhere. The close button hides the window, drops the editor
    and runs the close callback once; the owner deletes the window afterwards. Message thread.
*/
class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    PluginEditorWindow (const juce::String& title, juce::AudioProcessor* plugin, std::function<void()> onClose,
                        bool visible);
    ~PluginEditorWindow() override;

    void closeButtonPressed() override;

    bool showsGenericEditor() const noexcept { return genericEditor; }
    juce::AudioProcessor* getPlugin() const noexcept { return plugin; }

private:
    juce::AudioProcessor* plugin;
    std::function<void()> onClose;
    bool genericEditor = false;
    bool closeCallbackRan = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};
} // namespace hxv
