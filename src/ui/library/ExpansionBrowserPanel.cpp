/*
 * Builds, lays out and updates a pack browser that works in two modes, chosen by whether `catalog`
 * is null at the moment of a call. With a catalogue, a new list, a pack selection or typed search
 * text leads to a refresh from the catalogue. Without one, JSON is parsed into cards and table
 * rows, and picking a card asks the listeners for its instruments, which arrive later through
 * showExpansionInstruments. VST3 scans and name resolution follow the same round trip: a request
 * goes out through the listeners and the owner reports back through a public method. The status
 * line is shared by these paths, so the latest message replaces the one before.
 */
#include "ui/library/ExpansionBrowserPanel.h"

#include "util/Json.h"
#include "util/ThreadChecks.h"

namespace
{
const juce::Colour background (0xff1e1e1e), panel (0xff252526), divider (0xff34343a), controls (0xff2d2d30),
    accent (0xff007acc), text (0xffe6e6ec), secondary (0xffa6a6b2), scanGreen (0xff18f0c8);

void styleButton (juce::TextButton& button, juce::Colour face, juce::Colour label)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::textColourOffId, label);
}

// Compares without regard to case. "default" must be the whole match type, while "fallback" may
// stand anywhere in it: "Genre_Fallback" counts, "default_kit" does not.
bool isFallbackMatch (const InstrumentMatch& match)
{
    const auto type = match.matchType.toLowerCase();
    return type == "default" || type.contains ("fallback");
}
} // namespace

ExpansionBrowserPanel::ExpansionBrowserPanel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    title.setFont (juce::Font (18.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, text);
    subtitle.setFont (juce::Font (12.0f));
    subtitle.setColour (juce::Label::textColourId, secondary);

    styleButton (importButton, accent, juce::Colours::white);
    for (auto* button : { &scanFolderButton, &refreshButton, &favoriteButton, &pinButton, &retagButton, &cancelScanButton })
        styleButton (*button, controls, text);
    // The cast selects the 0-255 overload of withAlpha, not the 0.0-1.0 float one; 0x47 is 71 of
    // 255, about 28% opacity.
    styleButton (scanVst3Button, juce::Colour (0xff00d4aa).withAlpha ((juce::uint8) 0x47), scanGreen);
    scanVst3Button.setTooltip ("Scan installed native VST3 instrument plugins (crash-safe background scan)");
    copyToggle.setColour (juce::ToggleButton::textColourId, secondary);
    copyToggle.setTooltip ("When checked, imported folders are copied into ~/.orvane/library before indexing. Leave "
                           "unchecked for instant zero-copy indexing.");
    cancelScanButton.setTooltip ("Stop the running pack folder scan; nothing of it is added");

    searchLabel.setFont (juce::Font (12.5f));
    searchLabel.setColour (juce::Label::textColourId, secondary);
    // An attached label follows its component and sits to its left, so resized() never places it
    // and only keeps room for it beside the search box.
    searchLabel.attachToComponent (&searchBox, true);
    searchBox.setFont (juce::Font (12.5f));
    searchBox.setTextToShowWhenEmpty ("Search instruments, roles, tags...", secondary);
    searchBox.onTextChange = [this] { searchTextChanged(); };

    statusLine.setFont (juce::Font (12.0f));
    statusLine.setColour (juce::Label::textColourId, secondary);
    statusLine.setJustificationType (juce::Justification::centredLeft);
    statusLine.setTooltip (statusLine.getText());

    favoriteButton.setTooltip ("Toggle favorite on the selected instrument");
    pinButton.setTooltip ("Pin or unpin the selected instrument as default for its role");
    retagButton.setTooltip ("Re-tag the selected instrument family (persists across rescans)");

    importButton.onClick = [this] { chooseFolder (FolderAction::import); };
    scanFolderButton.onClick = [this] { chooseFolder (FolderAction::scan); };
    scanVst3Button.onClick = [this] { scanVst3Clicked(); };
    refreshButton.onClick = [this] { refreshClicked(); };
    cancelScanButton.onClick = [this] { cancelPackScan(); };
    favoriteButton.onClick = [this]
    {
        if (const auto row = instrumentTable.getSelectedRow())
            toggleFavorite (*row);
    };
    pinButton.onClick = [this] { pinClicked(); };
    retagButton.onClick = [this]
    {
        if (const auto row = instrumentTable.getSelectedRow())
            showRetagMenu (*row);
    };

    // The button's text doubles as its key: getFamilyButton and updateFamilyButtonColours find
    // buttons by it, so a renamed caption also renames the filter. The lambda copies `name`
    // because the loop reference is gone by the time of a click.
    for (const auto& name : familyNames)
    {
        auto* button = familyButtons.add (new juce::TextButton (name));
        button->onClick = [this, name] { setFamilyFilter (name); };
        addAndMakeVisible (button);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &title, &subtitle, &importButton, &scanFolderButton,
                                                                 &scanVst3Button, &refreshButton, &copyToggle, &searchBox,
                                                                 &searchLabel, &statusLine, &favoriteButton, &pinButton,
                                                                 &retagButton, &expansionList, &instrumentTable,
                                                                 &resolutionPanel })
        addAndMakeVisible (child);
    // Added without being made visible, unlike the children above, because there is nothing to
    // cancel yet.
    addChildComponent (cancelScanButton);

    expansionList.setEmptyText ("No expansions loaded. Import an expansion or scan a folder to populate this list.");
    expansionList.addListener (this);
    instrumentTable.addListener (this);
    resolutionPanel.setListener (this);

    updateFamilyButtonColours();
    updateCurationButtons();
}

ExpansionBrowserPanel::~ExpansionBrowserPanel()
{
    expansionList.removeListener (this);
    instrumentTable.removeListener (this);
    resolutionPanel.setListener (nullptr);
}

// Matches the caption exactly, including case, and returns null for an unknown family, so callers
// must check the result.
juce::TextButton* ExpansionBrowserPanel::getFamilyButton (const juce::String& family) const
{
    for (auto* button : familyButtons)
        if (button->getButtonText() == family)
            return button;
    return nullptr;
}

// With `setTooltip` false the earlier tooltip stays, so the line can show one text while hovering
// shows another.
void ExpansionBrowserPanel::setStatus (const juce::String& statusText, bool setTooltip)
{
    statusLine.setText (statusText, juce::dontSendNotification);
    if (setTooltip)
        statusLine.setTooltip (statusText);
}

// Stores a plain pointer that the destructor does not delete, so the catalogue must outlive its
// use here. A new catalogue starts with the pack filter back at "__all__", since an id picked
// earlier may not exist in it.
void ExpansionBrowserPanel::setInstrumentCatalog (hxv::InstrumentCatalog* newCatalog)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    catalog = newCatalog;
    if (catalog != nullptr)
    {
        packFilterId = "__all__";
        refreshCatalogView();
    }
    updateCurationButtons();
}

void ExpansionBrowserPanel::updateFamilyButtonColours()
{
    for (auto* button : familyButtons)
    {
        const bool current = button->getButtonText().equalsIgnoreCase (familyFilter);
        button->setColour (juce::TextButton::buttonColourId, current ? accent : controls);
        button->setColour (juce::TextButton::textColourOffId, current ? juce::Colours::white : secondary);
        button->repaint();
    }
}

void ExpansionBrowserPanel::scanVst3Clicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The button is disabled during a scan, but this method is public, so direct calls need the
    // guard too.
    if (vst3Scanning)
        return;

    // Set before the listeners run, so one that finishes or fails at once can call
    // setVst3ScanState with false and have the last word.
    setVst3ScanState ("Scanning VST3 plugins...", true);
    listeners.call ([] (Listener& l) { l.vst3ScanRequested(); });
}

// Until the owner calls this with `scanning` false, scanVst3Clicked ignores further requests. An
// empty message changes the button and colour but keeps the current status text.
void ExpansionBrowserPanel::setVst3ScanState (const juce::String& message, bool scanning)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    vst3Scanning = scanning;
    scanVst3Button.setEnabled (! scanning);
    scanVst3Button.setButtonText (scanning ? "Scanning..." : "Scan VST3");
    if (message.isNotEmpty())
        setStatus (message);
    statusLine.setColour (juce::Label::textColourId, scanning ? scanGreen : secondary);
    statusLine.repaint();
}

void ExpansionBrowserPanel::searchTextChanged()
{
    if (catalog != nullptr)
    {
        refreshCatalogTable();
        return;
    }

    instrumentTable.setSearchText (searchBox.getText());
    if (searchBox.getText().trim().isNotEmpty())
        setStatus ("Filtering instruments in the selected expansion...");
}

// With a catalogue the JSON is not read; the call only triggers a refresh. Otherwise the first
// expansion becomes the selected one and its instruments are requested straight away, and an empty
// list clears the selection, the table and the old resolution result.
void ExpansionBrowserPanel::setExpansionList (const juce::String& jsonText)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalog != nullptr)
    {
        refreshCatalogView();
        return;
    }

    expansions = hxv::parseExpansionList (jsonText);
    expansionList.setEmptyText ("No expansions loaded. Import an expansion or scan a folder to populate this list.");
    expansionList.setExpansions (expansions);

    if (! expansions.isEmpty())
    {
        selectedExpansionId = expansions.getReference (0).id;
        setStatus ("Loaded " + juce::String (expansions.size()) + " expansions. Select one to browse its instruments.");
        // A copy, because a listener may answer within the call by setting a new list, which
        // changes `selectedExpansionId`.
        const auto id = selectedExpansionId;
        listeners.call ([&id] (Listener& l) { l.requestExpansionInstruments (id); });
        return;
    }

    selectedExpansionId.clear();
    instrumentTable.clearRows();
    instrumentTable.setEmptyText ("No expansion is selected yet. Import or scan expansions to browse instruments.");
    resolutionPanel.clearResults();
    setStatus ("No expansions found. Import a pack or scan a folder; resolution cannot match anything yet.");
}

void ExpansionBrowserPanel::showExpansionInstruments (const juce::String& jsonText)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalog != nullptr)
    {
        refreshCatalogTable();
        return;
    }

    const auto instruments = hxv::parseExpansionInstruments (jsonText);
    setStatus (instruments.isEmpty()
                   ? juce::String ("Selected expansion has no instruments. Manual browse or another pack may be needed.")
                   : "Loaded " + juce::String (instruments.size()) + " instruments from the selected expansion.");
    // The family chosen earlier is applied again, so it holds across a change of expansion. An
    // empty result is passed on as well, which replaces the previous expansion's rows.
    instrumentTable.setFamilyFilter (familyFilter);
    instrumentTable.setRows (instruments);
}

void ExpansionBrowserPanel::expansionSelected (const hxv::ExpansionManifest& manifest)
{
    selectedExpansionId = manifest.id;

    if (catalog != nullptr)
    {
        packFilterId = manifest.id;
        refreshCatalogTable();
        updateCurationButtons();
        return;
    }

    setStatus ("Selected expansion: " + manifest.name + ". Loading instruments...");
    // The copied id stays valid even if a listener replaces the expansions while the call is
    // running.
    const auto id = manifest.id;
    listeners.call ([&id] (Listener& l) { l.requestExpansionInstruments (id); });
}

// Forwards the request in both modes and changes nothing here.
void ExpansionBrowserPanel::expansionEnabledChanged (const hxv::ExpansionManifest& manifest, bool enabled)
{
    const auto id = manifest.id;
    listeners.call ([&id, enabled] (Listener& l) { l.setExpansionEnabled (id, enabled); });
}

void ExpansionBrowserPanel::instrumentSelected (const hxv::ExpansionInstrument& row)
{
    updateCurationButtons();
    setStatus ("Selected: " + row.displayName + " [" + row.category + "] (" + row.expansion + ")");
}

// Only a row found in the catalogue is passed to the listeners. Without a catalogue, or with an id
// it doesn't hold, just the status line changes.
void ExpansionBrowserPanel::instrumentActivated (const hxv::ExpansionInstrument& row)
{
    if (catalog != nullptr)
        if (const auto* item = catalog->findItem (row.id))
        {
            // An entry whose file was renamed or removed since the last index never reaches a track:
            // the load would only fail there.
            const auto path = item->path.replaceCharacter ('\\', '/');

            // Only absolute paths are checked; an empty or relative one goes on to the listeners.
            // "C:\Packs\Kit.sfz" becomes "C:/Packs/Kit.sfz", which is absolute on Windows but not
            // on macOS or Linux, where it skips the check. exists() also accepts folders, so an
            // instrument stored as a bundle folder passes.
            if (juce::File::isAbsolutePath (path) && ! juce::File (path).exists())
            {
                setStatus ("Not found on disk: " + juce::File (path).getFileName() + " (" + row.expansion
                           + "). It was renamed or removed; press Refresh to read the pack folders again.");
                return;
            }

            setStatus ("Loading instrument: " + row.displayName + " (" + row.expansion + ")");
            // `item` points into the catalogue, which a listener may change during the call, so
            // the listeners get a copy.
            const auto copy = *item;
            listeners.call ([&copy] (Listener& l) { l.catalogInstrumentActivated (copy); });
            return;
        }

    setStatus ("Activated instrument: " + row.displayName + " (" + row.expansion + ")");
}

void ExpansionBrowserPanel::instrumentContextMenuRequested (const hxv::ExpansionInstrument& row, const juce::MouseEvent&)
{
    updateCurationButtons();
    showInstrumentContextMenu (row);
}

void ExpansionBrowserPanel::resolveRequested (const juce::String& name, const juce::String& genre)
{
    listeners.call ([&] (Listener& l) { l.resolveExpansionInstrument (name, genre); });
}

void ExpansionBrowserPanel::showResolving (const juce::String& name, const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    resolutionPanel.showResolving (name, genre);
    setStatus ("Resolving \"" + name + "\" for genre " + genre + "...");
}

void ExpansionBrowserPanel::showResolutionResult (const juce::String& jsonText)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto match = parseInstrumentMatch (util::parseJson (jsonText));
    resolutionPanel.showResult (match);

    // The path is tested first: a result with a match type but no path counts as no match.
    if (match.path.isEmpty())
        setStatus ("Resolution: no match found - manual browse needed.");
    else if (isFallbackMatch (match))
        setStatus ("Resolution: fallback/default suggestion returned - manual browse may still be needed.");
    else
        setStatus ("Resolution: matched " + match.name + " via " + match.matchType + ".");
}

void ExpansionBrowserPanel::showResolutionFailure (const juce::String& detail)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    resolutionPanel.showFailure (detail);
    // Bypasses setStatus, which would put the same short text in the tooltip; here the tooltip
    // carries the full detail.
    statusLine.setText ("Resolution failed. See the result note for details.", juce::dontSendNotification);
    statusLine.setTooltip (detail);
}

void ExpansionBrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (panel);
    // The 56 px band must equal the header height taken in resized(); the divider covers its last
    // pixel row, y = 55.
    g.fillRect (0, 0, getWidth(), juce::jmin (56, getHeight()));
    g.setColour (divider);
    g.fillRect (0, 55, getWidth(), 1);
}

void ExpansionBrowserPanel::resized()
{
    using Rect = juce::Rectangle<int>;
    // Each helper cuts a strip off the rectangle it is given and clamps it to what is left, so a
    // tiny window yields empty bounds, not negative ones. The order of the calls below is
    // therefore the layout.
    const auto take = [] (Rect& r, int size, bool fromTop) { return fromTop ? r.removeFromTop (juce::jmin (size, r.getHeight()))
                                                                            : r.removeFromBottom (juce::jmin (size, r.getHeight())); };
    const auto left = [] (Rect& r, int size) { return r.removeFromLeft (juce::jlimit (0, r.getWidth(), size)); };
    const auto right = [] (Rect& r, int size) { return r.removeFromRight (juce::jlimit (0, r.getWidth(), size)); };

    auto area = getLocalBounds();
    auto header = take (area, 56, true).reduced (14, 6);
    title.setBounds (take (header, 24, true));
    subtitle.setBounds (take (header, 18, true));

    auto content = area.reduced (12, 8);

    // The four buttons and their gaps use 444 px. A 900 px panel has 876 px of content, leaving
    // 432: the search area gets 432 - 185 - 8 = 239 and the toggle its full 185. At 700 px the
    // search area stops at its minimum of 160 and the toggle shrinks to 64.
    auto toolbar = take (content, 30, true);
    importButton.setBounds (left (toolbar, 150));
    left (toolbar, 6);
    scanFolderButton.setBounds (left (toolbar, 112));
    left (toolbar, 6);
    scanVst3Button.setBounds (left (toolbar, 88));
    left (toolbar, 6);
    refreshButton.setBounds (left (toolbar, 68));
    left (toolbar, 8);
    // The search takes what the copy toggle leaves, so its hint reads whole.
    auto searchArea = right (toolbar, juce::jlimit (160, 300, toolbar.getWidth() - 185 - 8));
    // The 52 px cut from the left hold the attached "Search:" label.
    searchBox.setBounds (searchArea.withTrimmedLeft (juce::jmin (52, searchArea.getWidth())));
    right (toolbar, 8);
    copyToggle.setBounds (left (toolbar, 185));

    take (content, 6, true);
    auto curation = take (content, 26, true);
    // 246 is the sum of the three buttons and two gaps: 76 + 6 + 84 + 6 + 74. Change them
    // together.
    auto curationButtons = right (curation, 246);
    retagButton.setBounds (right (curationButtons, 76));
    right (curationButtons, 6);
    pinButton.setBounds (right (curationButtons, 84));
    right (curationButtons, 6);
    favoriteButton.setBounds (right (curationButtons, 74));
    right (curation, 8);
    const int count = familyButtons.size();
    // Ten buttons have nine gaps of 4 px, hence -4 * count + 4. With 622 px left, (622 - 36) / 10
    // gives 58 px each. The jmax avoids dividing by zero when there are no buttons.
    const int buttonWidth = juce::jlimit (38, 68, (curation.getWidth() - 4 * count + 4) / juce::jmax (1, count));
    for (auto* button : familyButtons)
    {
        button->setBounds (left (curation, buttonWidth));
        left (curation, 4);
    }

    take (content, 6, true);
    auto statusRow = take (content, 20, true);
    // Space is reserved only while the button shows, so changing its visibility needs another
    // layout pass.
    if (cancelScanButton.isVisible())
        cancelScanButton.setBounds (right (statusRow, 70));
    statusLine.setBounds (statusRow.reduced (2, 0));

    take (content, 6, true);
    // Taken from the bottom before the list and table are placed, so in a low window those two
    // lose height first.
    resolutionPanel.setBounds (take (content, 136, false));
    take (content, 8, false);

    // A third of the content width within 210-290 px: a 780 px panel gives 756 / 3 = 252, a 900 px
    // one is held at 290, leaving the table 578.
    expansionList.setBounds (left (content, juce::jlimit (210, 290, getLocalBounds().reduced (12, 8).getWidth() / 3)));
    left (content, 8);
    instrumentTable.setBounds (content);
}
