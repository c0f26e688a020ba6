#include "instruments/PluginEditorWindow.h"

namespace hxv
{
PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioProcessor* processor,
                                        std::function<void()> closeCallback, bool visible)
    : juce::DocumentWindow (title.isNotEmpty() || processor == nullptr ? title : processor->getName(),
                            juce::Colour (0xff1e1e22), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true),
      plugin (processor),
      onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (true);

    if (plugin == nullptr)
        return;

    juce::AudioProcessorEditor* editor = nullptr;

    // An editor already shown in another window is the plug-in's active one; a second would fight it.
    if (plugin->hasEditor() && plugin->getActiveEditor() == nullptr)
        editor = plugin->createEditorIfNeeded();

    if (editor == nullptr)
    {
        editor = new juce::GenericAudioProcessorEditor (*plugin);
        genericEditor = true;
    }

    if (editor->getWidth() <= 0 || editor->getHeight() <= 0)
        editor->setSize (480, 320);

    setContentOwned (editor, true);
    setResizable (editor->isResizable(), false);

    if (auto* constrainer = editor->getConstrainer())
        setConstrainer (constrainer);

    centreWithSize (getWidth(), getHeight());
    setVisible (visible);
}

PluginEditorWindow::~PluginEditorWindow()
{
    setConstrainer (nullptr);
    clearContentComponent();
    plugin = nullptr;
}

void PluginEditorWindow::closeButtonPressed()
{
    setVisible (false);
    setConstrainer (nullptr);
    clearContentComponent();
    plugin = nullptr;

    if (closeCallbackRan)
        return;

    closeCallbackRan = true;
    auto callback = std::move (onClose);
    onClose = nullptr;

    if (callback != nullptr)
        callback();
}
} // namespace hxv
