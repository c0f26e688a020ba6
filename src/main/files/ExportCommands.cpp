/*
 * Shows the save dialog for an export and renders the project to a WAV file on a background
 * thread. The caller first asks for a target, then hands the chosen file to the bounce; nothing
 * here links the two steps. An atomic flag tells whether a bounce is running, while the thread
 * object stays joinable after its work ends, until a later bounce or the destructor joins it.
 */
#include "main/files/ExportCommands.h"

#include "engine/AudioEngine.h"

#include <system_error>

ExportCommands::Dialog ExportCommands::dialogFor (Kind kind)
{
    switch (kind)
    {
        case Kind::mixWav:
            return { "Export Mix WAV (24-bit Stereo)...", "*.wav" };
        case Kind::masterWav:
            return { "Export Master WAV...", "*.wav" };
        case Kind::liveMixWav:
            return { "Export Live Mix WAV (24-bit Stereo)...", "*.wav" };
        case Kind::masteredCompWav:
            return { "Export Mastered Comp WAV", "*.wav" };
        case Kind::compedMidi:
            return { "Export Comped MIDI", "*.mid" };
    }

    // Reached for a value outside the enum; the pattern then matches all files.
    return { {}, "*" };
}

ExportCommands::ExportCommands (hxv::AudioEngine& audioEngine)
    : engine (audioEngine)
{
}

ExportCommands::~ExportCommands() { join(); }

void ExportCommands::chooseTarget (Kind kind,
                                   const juce::File& initialFile,
                                   std::function<void (const juce::File&)> onChosen)
{
    const auto dialog = dialogFor (kind);
    // Replacing the pointer destroys the earlier chooser. The new one is kept as a member because
    // launchAsync returns while the dialog is still open.
    chooser = std::make_unique<juce::FileChooser> (dialog.title,
                                                   initialFile,
                                                   dialog.pattern.isNotEmpty() ? dialog.pattern
                                                                               : juce::String ("*"),
                                                   true);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();

                              if (file != juce::File() && onChosen != nullptr)
                                  onChosen (file);
                          });
}

bool ExportCommands::startBounce (const juce::File& target,
                                  double sampleRate,
                                  std::function<void (const juce::File&, bool)> onDone)
{
    // The exchange tests and claims the flag in one step, so a caller that finds it already set
    // leaves the running bounce untouched.
    if (bouncing.exchange (true))
        return false;

    // A finished bounce leaves its thread joinable, and assigning over a joinable std::thread
    // terminates the program.
    if (exportThread.joinable())
        exportThread.join();

    try
    {
        exportThread = std::thread (
            [this, target, sampleRate, onDone = std::move (onDone)]
            {
                const bool ok = engine.getOfflineRender().renderProjectToWav (target, sampleRate);

                juce::MessageManager::callAsync (
                    [onDone, target, ok]
                    {
                        if (onDone != nullptr)
                            onDone (target, ok);
                    });
                bouncing = false;
            });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the bounce fails like any other, without taking the window down.
        bouncing = false;
        return false;
    }

    return true;
}

void ExportCommands::join()
{
    // Before the first bounce, or after an earlier join, there is nothing to wait for.
    if (exportThread.joinable())
        exportThread.join();
}
