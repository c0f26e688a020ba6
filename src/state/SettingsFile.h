#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The settings file, written as the framework's XML properties file but through the checked
    replacement writer: a settings file is swapped in only once every byte is on disk, so a full
    disk keeps the old one. Changes are written a few seconds after the last one, and at the end. */
class SettingsFile : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    /** These hide the framework's own, which would write without checking every byte. */
    bool saveIfNeeded();
    bool save();

    /** Why the last write failed, in the system's words; empty after a good one. */
    juce::String getLastWriteError() const;

private:
    void propertyChanged() override;

    struct SaveTimer : juce::Timer
    {
        std::function<void()> onTimer;
        void timerCallback() override { onTimer(); }
    };

    SaveTimer saveTimer;
    int saveDelayMs = 0;
    juce::String lastWriteError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
