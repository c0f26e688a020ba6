#include "instruments/PluginEditorWindow.h"

namespace hxv
{
PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioProcessor* processor,
                                        std::function<void()> closeCallback, bool visible)
    : juce::DocumentWindow (title.isNotEmpty() || processor == nullptr ? title : processor->getName(),
                            juce::Colour (0xff1e1e22), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            false),
      plugin (processor),
      onClose (std::move (closeCallback))
{
    // Off the desktop until it has its size: the framework maps a window on the desktop whose title
    // bar changes, at its first size in the screen's corner, and a loaded window manager could keep it.
    setUsingNativeTitleBar (true);

    if (plugin == nullptr)
    {
        addToDesktop();
        return;
    }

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
    addToDesktop();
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
