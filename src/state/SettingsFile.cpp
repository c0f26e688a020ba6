/*
 * Saves the properties as an XML document through a checked file replacement, either on request,
 * after a quiet period or at destruction. Each change marks the file as unsaved and restarts the
 * timer; only a successful write clears that mark. The properties' own lock guards the saving and
 * the last error text.
 */
#include "state/SettingsFile.h"

#include "util/ReplacementFile.h"

SettingsFile::SettingsFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, options), saveDelayMs (options.millisecondsBeforeSaving)
{
    saveTimer.onTimer = [this] { saveIfNeeded(); };
}

SettingsFile::~SettingsFile()
{
    saveTimer.stopTimer();
    saveIfNeeded();
    // What could not be written stays unwritten: the framework's own writer, which the base runs
    // at the end, would not notice a cut file either.
    setNeedsToBeSaved (false);
}

// Returns true when there is nothing to write. The lock is re-entrant, so save can take it again.
bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsToBeSaved() || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    // This write covers all changes so far, so a pending timed one is no longer needed.
    saveTimer.stopTimer();
    const auto file = getFile();

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    // The same document the framework writes, so its reader takes it back as it always did.
    juce::XmlElement doc ("PROPERTIES");
    const auto& props = getAllProperties();

    for (int i = 0; i < props.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", props.getAllKeys()[i]);

        // A value that is itself XML is stored as a child element, anything else as a "val"
        // attribute.
        if (auto child = juce::parseXML (props.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", props.getAllValues()[i]);
    }

    const auto written = util::replaceFile (file,
                                            [&doc] (juce::OutputStream& out)
                                            {
                                                doc.writeTo (out, {});
                                                return true;
                                            });

    // The unsaved mark stays set on failure, so the next saveIfNeeded tries again.
    if (written.failed())
    {
        lastWriteError = written.getErrorMessage();
        juce::Logger::writeToLog ("Settings not saved: " + util::failedWriteText ("save", file, lastWriteError));
        return false;
    }

    lastWriteError.clear();
    setNeedsToBeSaved (false);
    return true;
}

juce::String SettingsFile::getLastWriteError() const
{
    const juce::ScopedLock sl (getLock());
    return lastWriteError;
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved (true);

    // Restarting the timer merges a burst into one write: with a delay of 3000 ms, changes at 0
    // and 2000 ms are written at about 5000 ms. Zero writes at once, and a negative delay leaves
    // it to an explicit save or the destructor.
    if (saveDelayMs > 0)
        saveTimer.startTimer (saveDelayMs);
    else if (saveDelayMs == 0)
        saveIfNeeded();
}
