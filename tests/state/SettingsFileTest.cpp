/*
 * Saves settings to a real file on a 256 KiB disk and checks two things: the framework's own
 * PropertiesFile reads back what SettingsFile wrote, and a save that runs out of space reports
 * failure and leaves the earlier content in place. The steps build on each other, since the first
 * save supplies the text the second must not damage.
 */
#include "state/SettingsFile.h"

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::PropertiesFile::Options optionsSavingAfter (int ms)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = ms;
    return options;
}
} // namespace

// The settings are written as the framework's reader takes them back, and a disk that fills
// keeps the settings file there was, with the system's reason.
TEST (SettingsFile, WritesWhatTheFrameworkReadsAndKeepsTheOldFileOnAFullDisk)
{
    testsupport::TempFolder temp;
    testsupport::SmallFileSystem disk (temp.getChildFile ("disk"), 256 * 1024);

    if (! disk.isMounted())
        GTEST_SKIP() << "a small file system of the test's own needs root";

    const auto file = disk.getFolder().getChildFile ("settings.xml");
    {
        SettingsFile settings (file, optionsSavingAfter (-1));
        settings.setValue ("prompt", "lofi <beats> & \"rain\"");
        settings.setValue ("window", "<BOUNDS x=\"1\"/>");
        ASSERT_TRUE (settings.save()) << settings.getLastWriteError();
    }
    {
        juce::PropertiesFile framework (file, optionsSavingAfter (-1));
        EXPECT_EQ (framework.getValue ("prompt"), "lofi <beats> & \"rain\"");
        EXPECT_TRUE (framework.getValue ("window").contains ("BOUNDS"));
    }

    const auto before = file.loadFileAsString();
    ASSERT_TRUE (disk.fillLeaving (8 * 1024));
    {
        SettingsFile settings (file, optionsSavingAfter (-1));
        // 14 characters repeated 8000 times make 112000, far more than the 8 KiB left on the disk.
        settings.setValue ("history", juce::String::repeatedString ("a long prompt ", 8000));
        EXPECT_FALSE (settings.save());
        EXPECT_EQ (settings.getLastWriteError(), "No space left on device");
        EXPECT_TRUE (settings.needsToBeSaved()) << "the change is still to be written";
    }

    // Compared after the scope has closed, so a write attempted while the object is destroyed,
    // with its change still pending, would show here too.
    EXPECT_EQ (file.loadFileAsString(), before) << "the end wrote the settings file another way";
    EXPECT_EQ (disk.getFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 2);
}
