// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/browser/RecentFilesPanel.h"

#include "ui/Palette.h"

RecentFilesPanel::RecentFilesPanel (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
}

void RecentFilesPanel::setStudioFolder (const juce::File& folder)
{
    studioFolder = folder;
    rescan (true);
}

void RecentFilesPanel::openFile (const juce::File& file)
{
    listeners.call ([&file] (Listener& l) { l.fileOpenRequested (file); });
}

void RecentFilesPanel::rescan (bool force)
{
    if (!studioFolder.isDirectory())
    {
        if (force)
        {
            fileNames.clear();
            repaint();
        }

        return;
    }

    // A big folder on a slow disk must not stall the window, so the listing runs on its own thread.
    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    listing.start (
        [safeThis, folder = studioFolder]
        {
            juce::StringArray names;

            for (const auto& entry :
                 juce::RangedDirectoryIterator (folder, false, "*.mid;*.wav;*.hxv", juce::File::findFiles))
                names.add (entry.getFile().getFileName());

            names.sort (true);

            juce::MessageManager::callAsync (
                [safeThis, folder, names]
                {
                    if (safeThis == nullptr || safeThis->studioFolder != folder)
                        return;

                    safeThis->fileNames = names;
                    safeThis->repaint();
                });
        });
}

void RecentFilesPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("Studio Files", 10, 8, getWidth() - 20, 20, juce::Justification::centredLeft);
    g.setFont (12.0f);
    g.setColour (Palette::colour (Palette::secondaryText));

    for (int i = 0; i < fileNames.size(); ++i)
        g.drawText (fileNames[i],
                    14,
                    34 + i * 20,
                    getWidth() - 28,
                    18,
                    juce::Justification::centredLeft,
                    true);
}
