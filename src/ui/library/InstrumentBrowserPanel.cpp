/*
 * Shows a library scan from request to result, and lets the user browse, search and preview what
 * it found. beginScan starts a timer and asks the listeners for the work; their reports come back
 * through onScanProgress and end in adoptScanResult, onScanFailed or showNoFolderSet, each of
 * which resets the scan display through endScanDisplay. A result is first read into a ScanListing,
 * which needs no panel state, and is then swapped in on the message thread. refreshList derives
 * the visible list from the current listing, category, search text and genre, so it runs after any
 * of them changes.
 */
#include "ui/library/InstrumentBrowserPanel.h"

#include "ui/library/InstrumentCardStyle.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"
#include "util/Utf8Text.h"

#include <unordered_map>

namespace
{
const juce::Colour neutral (0xffa6a6b2), busy (0xff007acc), warning (0xffffc107), success (0xff4caf50);

// A clock that a changed system time or a resume from sleep cannot move.
juce::int64 nowMs() { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

// A result may carry the listing itself or name a manifest file that holds it. When the path is
// missing or relative, or the file is absent, unreadable or does not parse, the result itself is
// used as the listing.
juce::var readManifest (const juce::var& result)
{
    const auto path = result.getProperty ("manifest_path", {});
    if (! path.isString() || ! juce::File::isAbsolutePath (path.toString()))
        return result;

    const juce::File file (path.toString());
    if (! file.existsAsFile())
        return result;

    const auto text = util::readTextFile (file, util::BadUtf8::replace);
    const auto manifest = text.has_value() ? util::parseJson (*text) : juce::var();
    return manifest.isVoid() ? result : manifest;
}
} // namespace

InstrumentBrowserPanel::InstrumentBrowserPanel (juce::AudioDeviceManager* deviceManager) : preview (deviceManager)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto label = [this] (juce::Label& l, const juce::String& text, juce::Font font, juce::Colour colour)
    {
        l.setText (text, juce::dontSendNotification);
        l.setFont (font);
        l.setColour (juce::Label::textColourId, colour);
        l.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (l);
    };
    label (title, "Instrument Library", juce::Font (18.0f, juce::Font::bold), juce::Colour (0xffe6e6ec));
    label (searchLabel, "Search", juce::Font (12.5f), neutral);
    label (statusLine, "Ready - click Scan or Add Folder... to browse your library", juce::Font (12.5f), neutral);
    label (hint, "Badges show origin only (Library / Expansion / Local). Add your own sample folders or click Scan to refresh.",
           juce::Font (11.5f), neutral);
    hint.setTooltip ("Source badges show where a sample came from (Library, Expansion, Local). Add folders or click Scan to refresh.");

    searchField.setFont (juce::Font (13.0f));
    searchField.setTextToShowWhenEmpty ("Search across all categories & packs...", neutral);
    searchField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff3c3c3c));
    searchField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff5a5a5a));
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff4fc3f7));
    searchField.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe6e6ec));
    // searchText is kept trimmed and in lower case because search() compares bytes against keys
    // that were lower-cased when the scan was read.
    searchField.onTextChange = [this]
    {
        searchText = searchField.getText().trim().toLowerCase();
        refreshList();
    };
    addAndMakeVisible (searchField);

    addFolderButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2d30));
    addFolderButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6e6ec));
    addFolderButton.setTooltip ("Choose a local folder containing WAV/sample instruments or expansion packs to scan");
    addFolderButton.onClick = [this] { chooseFolder(); };
    addAndMakeVisible (addFolderButton);

    scanButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff007acc));
    scanButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    scanButton.setTooltip ("Rescan configured instrument & expansion folders");
    scanButton.onClick = [this] { beginScan (true); };
    addAndMakeVisible (scanButton);

    // The default tabs stand until a scan result brings categories of its own.
    categories = getDefaultCategories();
    categoryTabs.setCategories (categories);
    categoryTabs.addListener (this);
    addAndMakeVisible (categoryTabs);

    instrumentList.setEmptyText ("No instruments loaded. Click Scan to refresh the library.");
    instrumentList.addListener (this);
    addAndMakeVisible (instrumentList);
    addAndMakeVisible (preview);
}

InstrumentBrowserPanel::~InstrumentBrowserPanel()
{
    stopTimer();
    categoryTabs.removeListener (this);
    instrumentList.removeListener (this);
}

void InstrumentBrowserPanel::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLine.setColour (juce::Label::textColourId, colour);
    statusLine.setText (text, juce::dontSendNotification);
}

// Without `force`, a call during a running scan does nothing. With it, both clocks and the
// progress start over and the listeners are asked again.
void InstrumentBrowserPanel::beginScan (bool force)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (scanning && ! force)
        return;

    scanning = true;
    phase = 0.0f;
    progress = -1.0f;
    progressReceived = false;
    // scanStart feeds the elapsed seconds in the status, lastProgress the time-out. Both start
    // now, so a backend that never reports still times out.
    scanStart = lastProgress = nowMs();

    setStatus ("Scanning configured instrument & expansion folders (first cold scan may take a minute)...", busy);
    scanButton.setButtonText ("Scanning...");
    scanButton.setEnabled (false);
    startTimer (33);
    repaint();

    // Called last, so that a listener which reports a failure or a result from within this call
    // finds the scan state set up and can end it; nothing after it would undo that.
    listeners.call ([] (Listener& l) { l.instrumentScanRequested(); });
}

void InstrumentBrowserPanel::timerCallback()
{
    if (! scanning)
    {
        stopTimer();
        return;
    }

    // At 33 ms a tick and 0.03 a step, the sliding segment crosses the track in about 34 ticks, a
    // little over a second, and then starts again.
    phase += 0.03f;
    if (phase > 1.0f)
        phase -= 1.0f;

    const auto now = nowMs();
    // The limit counts from the last report, not from the start: a scan may run for an hour as
    // long as no two reports are more than 120 seconds apart.
    if (now - lastProgress > 120000)
    {
        onScanFailed ("Scan timed out (no backend progress for 120s) - check server or click Scan to retry");
        return;
    }

    // Until the first report, the elapsed time shows that the scan is alive. The division drops
    // fractions, so the count first appears at 3 seconds. After a report, the backend's own
    // message stays.
    if (! progressReceived)
        if (const auto seconds = (now - scanStart) / 1000; seconds > 2)
            statusLine.setText ("Scanning configured instrument & expansion folders (" + juce::String (seconds) + "s)...",
                                juce::dontSendNotification);

    // Only the repaint depends on this check; the time-out above runs whether or not the panel is
    // showing.
    if (shownOnTick.isShowing (*this))
        repaintProgressStrip();
}

// Limits the repaint on each tick to the rows from 82 to 90, which enclose the track that paint()
// draws at 84 to 87, so the lists and the preview are not redrawn 30 times a second. A panel no
// higher than 82 pixels gives no strip and no repaint.
void InstrumentBrowserPanel::repaintProgressStrip()
{
    const int h = juce::jmin (getHeight() - 82, 8);
    if (getWidth() > 0 && h > 0)
        repaint (0, 82, getWidth(), h);
}

void InstrumentBrowserPanel::onScanProgress (float newProgress, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Reports that arrive after the scan has ended or timed out are dropped, so they cannot
    // overwrite the final status.
    if (! scanning)
        return;

    // Any report puts off the time-out, even one whose progress value is out of range and leaves
    // the bar as it was.
    lastProgress = nowMs();
    if (newProgress >= 0.0f && newProgress <= 1.0f)
        progress = newProgress;
    progressReceived = true;

    auto text = message.trim();
    if (text.isEmpty())
        text = "Scanning instrument library...";
    // 0.42 with "Reading packs" gives "42% - Reading packs". Zero is stored but gets no
    // percentage, matching paint(), which still shows the sliding segment for it.
    if (newProgress > 0.0f && newProgress <= 1.0f)
        text = juce::String (juce::roundToInt (newProgress * 100.0f)) + "% - " + text;

    setStatus (text, busy);
    repaintProgressStrip();
}

// Leaves the status text and the repaint to the caller: each way of ending a scan has its own
// message, and the progress track stays on screen until the panel is painted again.
void InstrumentBrowserPanel::endScanDisplay()
{
    scanning = false;
    progress = -1.0f;
    progressReceived = false;
    stopTimer();
    scanButton.setButtonText ("Scan");
    refreshScanButton();
}

void InstrumentBrowserPanel::refreshScanButton()
{
    // With no folder a scan has nothing to look at: Add Folder comes first.
    scanButton.setEnabled (! scanning && ! noFolderSet);
    scanButton.setTooltip (noFolderSet ? "Nothing to scan yet - add an instrument folder with 'Add Folder...' first"
                                       : "Rescan configured instrument & expansion folders");
}

// The listing of the previous scan stays, so the user can go on browsing after a failure. The
// timer's time-out ends here too.
void InstrumentBrowserPanel::onScanFailed (const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    endScanDisplay();
    setStatus (message.isNotEmpty() ? message : juce::String ("Instrument scan could not complete"), warning);
    repaint();
}

void InstrumentBrowserPanel::setNoFolderSet (bool none)
{
    noFolderSet = none;
    // With nothing to scan, Add Folder is the button to press.
    addFolderButton.setColour (juce::TextButton::buttonColourId, juce::Colour (none ? 0xff007acc : 0xff2d2d30));
    scanButton.setColour (juce::TextButton::buttonColourId, juce::Colour (none ? 0xff2d2d30 : 0xff007acc));
    refreshScanButton();
}

void InstrumentBrowserPanel::showNoFolderSet()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The scan has to be ended and noFolderSet set before refreshList, which picks its empty text
    // by testing `scanning` first and noFolderSet second.
    endScanDisplay();
    setNoFolderSet (true);
    instrumentsByCategory.clear();
    categories = getDefaultCategories();
    categoryTabs.setCategories (categories);
    refreshList();
    setStatus ("No instrument folder is set - click 'Add Folder...' to choose one", warning);
    repaint();
}

// Works only on its argument, the manifest file and a local listing, which is what lets it run
// away from the message thread. Void input returns a listing whose `valid` is false; the has...
// flags tell adoptScanResult which parts were present and may replace the current ones.
InstrumentBrowserPanel::ScanListing InstrumentBrowserPanel::readScanResult (const juce::var& parsed)
{
    ScanListing listing;
    if (parsed.isVoid())
        return listing;

    listing.valid = true;
    const auto result = readManifest (parsed);

    // Categories come in two forms: an object from id to details, or a plain array of ids, where
    // "drums" gets the display name "Drums". An empty array counts as absent, so the current tabs
    // stay.
    const auto categoriesValue = result.getProperty ("categories", {});
    if (auto* object = categoriesValue.getDynamicObject())
    {
        listing.hasCategories = true;
        for (const auto& member : object->getProperties())
            listing.categories.add (parseCategoryInfo (member.name.toString(), member.value));
    }
    else if (const auto* list = categoriesValue.getArray(); list != nullptr && ! list->isEmpty())
    {
        listing.hasCategories = true;
        for (const auto& element : *list)
        {
            CategoryInfo info;
            info.id = element.toString();
            info.displayName = info.id.substring (0, 1).toUpperCase() + info.id.substring (1);
            listing.categories.add (info);
        }
    }

    if (auto* object = result.getProperty ("instruments", {}).getDynamicObject())
    {
        listing.hasInstruments = true;
        for (const auto& member : object->getProperties())
        {
            std::vector<InstrumentListComponent::Item> entries;
            // A category whose value is not an array is kept with no entries, so it still counts
            // as known when its tab is opened.
            if (const auto* list = member.value.getArray())
                for (const auto& element : *list)
                {
                    auto entry = std::make_shared<SampleLibraryEntry>();
                    entry->readFromVar (element);
                    entries.push_back (std::move (entry));
                }
            listing.instrumentsByCategory[member.name.toString()] = std::move (entries);
        }

        // Gives each distinct file a number from 0 up, in order of first appearance. emplace
        // leaves an existing number alone, so files A, B, A get 0, 1, 0 and numFiles becomes 2.
        // search() uses these numbers as indexes to show a file once even if several categories
        // list it.
        std::unordered_map<juce::String, size_t> files;
        for (const auto& [key, entries] : listing.instrumentsByCategory)
        {
            // Keys are added in the order of the entries: key i belongs to entry i, and search()
            // relies on that.
            auto& keys = listing.searchKeysByCategory[key];
            keys.reserve (entries.size());
            for (const auto& entry : entries)
            {
                const auto text = juce::StringArray { entry->displayName, entry->name, entry->fileName, entry->category,
                                                      key, entry->subcategory, entry->tags.joinIntoString (" "),
                                                      entry->path, entry->absolutePath }
                                      .joinIntoString (" ")
                                      .toLowerCase();
                // Lower-casing makes paths that differ only in case count as one file. An entry
                // without an absolute path is told apart by its id and display name.
                const auto file = (entry->absolutePath.isNotEmpty() ? entry->absolutePath
                                                                    : entry->id + "|" + entry->displayName)
                                      .toLowerCase();
                const auto number = files.emplace (file, files.size()).first->second;
                keys.push_back ({ text.toStdString(), number });
            }
        }
        listing.numFiles = files.size();
    }

    listing.count = (int) result.getProperty ("count", 0);
    listing.totalFound = (int) result.getProperty ("total_found", 0);

    // The backend left files out: the user is told how many, and why, rather than shown a short list.
    if ((bool) result.getProperty ("truncated", false) && listing.totalFound > listing.count)
    {
        const auto reason = result.getProperty ("truncated_reason", {}).toString().trim();
        // A count of 10, a total_found of 12 and the reason "size limit" give "2 left out: size
        // limit".
        listing.leftOutNote = juce::String (listing.totalFound - listing.count) + " left out"
                              + (reason.isNotEmpty() ? ": " + reason : juce::String());
    }

    auto* sources = result.getProperty ("sources", {}).getDynamicObject();
    listing.folders = sources != nullptr ? sources->getProperties().size() : 0;
    return listing;
}

void InstrumentBrowserPanel::applyScanResult (const juce::String& json)
{
    adoptScanResult (readScanResult (util::parseJson (json)));
}

// Takes the listing by value, so that its containers can be swapped with the panel's and the
// replaced ones carried away in it. An invalid listing ends the scan but leaves the current
// instruments in place. A result is adopted even if the scan has already timed out, since
// `scanning` is not tested.
void InstrumentBrowserPanel::adoptScanResult (ScanListing listing)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    endScanDisplay();
    setNoFolderSet (false);

    if (! listing.valid)
    {
        statusLine.setText ("Invalid instrument data received from backend", juce::dontSendNotification);
        repaint();
        return;
    }

    if (listing.hasCategories)
    {
        categories.swapWith (listing.categories);
        categoryTabs.setCategories (categories);
    }

    // These three belong together: search() looks up the keys by category and entry position, and
    // sizes its table of shown files by numFiles. Replacing one without the others would make it
    // read out of range.
    if (listing.hasInstruments)
    {
        // The old listing goes away with `listing`, after the swap.
        instrumentsByCategory.swap (listing.instrumentsByCategory);
        searchKeysByCategory.swap (listing.searchKeysByCategory);
        numFiles = listing.numFiles;
    }

    const int count = listing.count;
    leftOutNote = listing.leftOutNote;
    const int folders = listing.folders;

    // If the open category is missing from the new listing, the first one in key order takes its
    // place: with "bass" and "synth" found, "drums" gives way to "bass". An empty listing keeps
    // the current category.
    if (instrumentsByCategory.count (currentCategory) == 0 && ! instrumentsByCategory.empty())
        currentCategory = instrumentsByCategory.begin()->first;

    categoryTabs.setSelectedCategory (currentCategory);
    progress = -1.0f;
    progressReceived = false;
    refreshList();

    // refreshList has just set a status of its own. The scan summary replaces it only when no
    // filter is active; otherwise the number of matches stays visible.
    if (searchText.isEmpty() && genreFilter.isEmpty())
    {
        const auto fromFolders = folders > 0
                                     ? " from " + juce::String (folders) + (folders == 1 ? " folder" : " folders")
                                     : juce::String();
        if (count < 1)
            setStatus ("0 instruments found - click 'Add Folder...' to select your sample/expansion directory", warning);
        else if (leftOutNote.isNotEmpty())
            setStatus ("Listed " + juce::String (count) + " of " + juce::String (listing.totalFound)
                           + " instruments" + fromFolders + "; " + leftOutNote,
                       warning);
        else
            setStatus ("Loaded " + juce::String (count) + " instruments" + fromFolders, success);
    }

    repaint();

    // `listing` now holds the listing it replaced; the entries' strings are shared thread-safely.
    retiredListings.start ([retired = std::make_shared<ScanListing> (std::move (listing))]() mutable { retired.reset(); });
}

void InstrumentBrowserPanel::setGenreFilter (const juce::String& genreId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    genreFilter = genreId;
    refreshList();
}

// An entry matches when every word of the search occurs somewhere in its key, in any order and
// even in different fields: "kick vinyl" finds a file named kick with the tag vinyl. With no
// words, every entry passes and only the genre decides. Results follow the category order of the
// map, then the order within each category.
std::vector<InstrumentListComponent::Item> InstrumentBrowserPanel::search() const
{
    juce::StringArray tokenList;
    tokenList.addTokens (searchText, " \t\r\n", "\"'");
    tokenList.removeEmptyStrings();

    // The text is UTF-8 on both sides, so a byte match is a match of whole characters.
    std::vector<std::string> tokens;
    for (const auto& token : tokenList)
        tokens.push_back (token.toStdString());

    std::vector<InstrumentListComponent::Item> matches;
    std::vector<bool> fileShown (numFiles, false);

    for (const auto& [key, entries] : instrumentsByCategory)
    {
        const auto& keys = searchKeysByCategory.at (key);

        for (size_t i = 0; i < entries.size(); ++i)
        {
            bool all = true;
            for (size_t t = 0; all && t < tokens.size(); ++t)
                all = keys[i].text.find (tokens[t]) != std::string::npos;
            if (! all)
                continue;

            // One of the entry's hints has to equal the genre as a whole, apart from case; part of
            // a hint is not enough.
            if (genreFilter.isNotEmpty())
            {
                bool genre = false;
                for (const auto& hintText : entries[i]->genreHints)
                    genre = genre || hintText.equalsIgnoreCase (genreFilter);
                if (! genre)
                    continue;
            }

            // A file is marked only once an entry has passed both filters. An entry that fails
            // therefore does not hide a later entry of the same file that matches.
            if (! fileShown[keys[i].sameFile])
            {
                fileShown[keys[i].sameFile] = true;
                matches.push_back (entries[i]);
            }
        }
    }

    return matches;
}

// Decides in a fixed order: an empty library shows advice, then a search or genre filter lists
// matches from all categories, and only without either does the open category count. Each path
// sets the empty text before it changes the items.
void InstrumentBrowserPanel::refreshList()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (instrumentsByCategory.empty())
    {
        // While scanning, or with no folder set, the status is left alone, because the scan and
        // showNoFolderSet write their own.
        if (scanning)
        {
            instrumentList.setEmptyText ("Scanning configured instrument & expansion folders - results will appear "
                                         "automatically once the scan finishes.");
        }
        else if (noFolderSet)
        {
            instrumentList.setEmptyText ("No instrument folder is set yet. Click 'Add Folder...' to choose a folder of "
                                         "samples, SFZ, SF2 or expansion packs.");
        }
        else
        {
            instrumentList.setEmptyText ("No instruments are loaded yet. Click 'Add Folder...' or 'Scan' to discover "
                                         "your sample/expansion libraries.");
            setStatus ("No instruments loaded yet", neutral);
        }
        instrumentList.clear();
        return;
    }

    if (searchText.isNotEmpty() || genreFilter.isNotEmpty())
    {
        auto matches = search();
        // Counted before the matches are moved into the list, after which the vector can no longer
        // be relied on for its size.
        const auto numMatches = (int) matches.size();
        instrumentList.setEmptyText ("No instruments match \"" + searchField.getText().trim()
                                     + "\" across any category. Clear Search to browse by tab, or click Add Folder... "
                                       "to scan another library.");
        instrumentList.setItems (std::move (matches));
        setStatus ("Showing " + juce::String (numMatches)
                       + " matches across all categories (clear Search to browse by tab)",
                   neutral);
        return;
    }

    const auto name = categoryDisplayNameFor (currentCategory);
    const auto found = instrumentsByCategory.find (currentCategory);

    // A category missing from the listing differs from one present with no entries: the second
    // goes on below and reads "Browsing 0 ...".
    if (found == instrumentsByCategory.end())
    {
        instrumentList.setEmptyText ("No instruments are currently loaded for " + name
                                     + ". Click Scan to refresh the library. No fallback/default instrument is assumed.");
        instrumentList.clear();
        setStatus ("No manual-browse instruments loaded for " + name, neutral);
        return;
    }

    instrumentList.setEmptyText ("No " + name.toLowerCase()
                                 + " instruments are available for manual browse. Click Scan to refresh the library.");
    instrumentList.setItems (found->second);
    const auto browsing = "Browsing " + juce::String ((int) found->second.size()) + " " + name.toLowerCase() + " instruments";

    if (leftOutNote.isNotEmpty())
        setStatus (browsing + "; " + leftOutNote, warning);
    else
        setStatus (browsing, neutral);
}

// With a search or genre filter active, the choice is remembered but the matches stay; the
// category's list appears once the filters are cleared.
void InstrumentBrowserPanel::categorySelected (const juce::String& categoryId)
{
    currentCategory = categoryId;
    refreshList();
}

void InstrumentBrowserPanel::instrumentSelected (const SampleLibraryEntry& entry)
{
    preview.setEntry (entry);
    const auto badge = sourceBadgeFor (entry);
    setStatus ("Previewing manual browse selection: " + entry.displayName
                   + (badge.isNotEmpty() ? " (" + badge + ")" : juce::String()),
               neutral);
}

void InstrumentBrowserPanel::instrumentActivated (const SampleLibraryEntry& entry)
{
    const auto badge = sourceBadgeFor (entry);
    setStatus ("Chosen from manual browse: " + entry.displayName + (badge.isNotEmpty() ? " (" + badge + ")" : juce::String()),
               neutral);
    const auto chosen = entry; // the card may go while the listeners run
    listeners.call ([&chosen] (Listener& l) { l.instrumentChosen (chosen); });
}

void InstrumentBrowserPanel::chooseFolder()
{
    // launchAsync returns at once, so the chooser has to outlive this method and is kept as a
    // member. The SafePointer covers the panel being deleted while the dialog is open. Cancelling
    // yields an empty file, which folderChosen ignores.
    chooser = std::make_unique<juce::FileChooser> (
        "Select Instrument / Expansion Folder (folders only - WAV samples inside are scanned automatically)",
        juce::File::getSpecialLocation (juce::File::userHomeDirectory), juce::String(), true);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis = juce::Component::SafePointer<InstrumentBrowserPanel> (this)] (const juce::FileChooser& fc)
                          {
                              if (safeThis != nullptr)
                                  safeThis->folderChosen (fc.getResult());
                          });
}

void InstrumentBrowserPanel::folderChosen (const juce::File& folder)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    setNoFolderSet (false);
    // The folder is announced before the scan is requested, so that a listener can register it in
    // time for that scan. The scan is forced because one may be running that began without this
    // folder.
    listeners.call ([&folder] (Listener& l) { l.instrumentFolderAdded (folder); });
    beginScan (true);
}

// Hands out the height from the top down, capping each row at what is left, so the fixed rows
// shrink to nothing on a short panel. At a height of 600 the status starts at 90, the tabs at 112
// and the hint at 148; the preview takes 456 to 600 and the list 174 to 450.
void InstrumentBrowserPanel::resized()
{
    const int w = juce::jmax (getWidth(), 0), h = juce::jmax (getHeight(), 0);

    const int headerH = juce::jmin (h, 42);
    title.setBounds (14, 6, w - 28, headerH - 12);

    const int rowH = juce::jmin (h - headerH, 42);
    juce::FlexBox row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.items.add (juce::FlexItem (searchLabel).withWidth (56).withHeight (28));
    row.items.add (juce::FlexItem (searchField).withFlex (1.0f).withHeight (28).withMargin ({ 0, 4, 0, 4 }));
    row.items.add (juce::FlexItem (addFolderButton).withWidth (106).withHeight (28).withMargin ({ 0, 4, 0, 0 }));
    row.items.add (juce::FlexItem (scanButton).withWidth (92).withHeight (28));
    row.performLayout (juce::Rectangle<int> (12, headerH + 6, w - 24, rowH - 12));

    int y = headerH + rowH;
    int left = h - headerH - rowH;

    // These 6 pixels, from 84 to 90 at full height, hold the progress track. paint() and
    // repaintProgressStrip use fixed positions for it, so changing the heights of the header or
    // the search row means changing them too.
    const int gap = juce::jmin (left, 6);
    left -= gap;
    y += gap;
    const int statusH = juce::jmin (left, 22);
    statusLine.setBounds (12, y, w - 24, statusH);
    y += statusH;

    const int tabsH = juce::jmin (left - statusH, 36);
    categoryTabs.setBounds (0, y, w, tabsH);
    left -= statusH + tabsH;
    y += tabsH;

    const int hintH = juce::jmin (left, 20);
    hint.setBounds (12, y, w - 24, hintH);
    left -= hintH;
    y += hintH;

    // A third of the remaining height, held between 110 and 155 but never more than is left: 432
    // gives 144.
    const int previewH = juce::jmin (left, juce::jlimit (110, 155, left / 3));
    preview.setBounds (0, h - previewH, w, previewH);
    // The 12 pixels are the gaps of 6 above and below the list. On a short panel the result drops
    // below zero, which setBounds treats as a height of zero.
    left -= previewH + 12;

    instrumentList.setBounds (10, y + 6, w - 20, left);
}

void InstrumentBrowserPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xff252526));
    g.fillRect (0, 0, w, juce::jmin (getHeight(), 42));
    if (w > 0)
    {
        g.setColour (juce::Colour (0xff34343a));
        g.fillRect (0, 41, w, 1);
    }

    if (! scanning)
        return;

    const float trackW = (float) juce::jmax (w - 24, 20);
    g.setColour (juce::Colour (0xff2d2d30));
    g.fillRoundedRectangle (12.0f, 84.0f, trackW, 3.0f, 1.5f);
    g.setColour (juce::Colour (0xff007acc));

    // A known progress fills the track from the left, at least 6 pixels wide so that a small value
    // is visible. Zero and the -1 of a fresh scan fall through to the sliding segment.
    if (progress > 0.0f && progress <= 1.0f)
    {
        g.fillRoundedRectangle (12.0f, 84.0f, juce::jmax (trackW * progress, 6.0f), 3.0f, 1.5f);
        return;
    }

    const float seg = trackW * 0.28f;
    // On a track of 400 the segment is 112 wide. Phase 0 puts its right edge at 12, where the
    // track begins, phase 0.5 puts it at 156 to 268, and phase 1 puts its left edge at 412, where
    // the track ends. Clipping to the track makes it slide in and out smoothly.
    const float x = (trackW + seg) * phase + 12.0f - seg;
    const float x0 = juce::jmax (12.0f, x), x1 = juce::jmin (12.0f + trackW, x + seg);
    if (x1 >= x0)
        g.fillRoundedRectangle (x0, 84.0f, x1 - x0, 3.0f, 1.5f);
}
