#include "ui/browser/RecentFilesPanel.h"

#include "ui/Palette.h"
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/RecentFilesFolderButton.h"
#include "util/PoolStop.h"
#include "util/ThreadChecks.h"

namespace
{
constexpr int rescanIntervalMs = 3000;
constexpr const char* shortLabels[] = { "All", "Proj", "Exports", "Songs", "Stems", "Imports" };
const juce::String chopUnavailableTip { "Chopping onto pads is not available yet: the pad deck has no chop engine" };

struct ToolbarStyle
{
    juce::uint32 face, text;
    const char* tooltip;
};

constexpr ToolbarStyle toolbarStyles[] = {
    { 0x3df59e0b, 0xfff7b74a, "Import external audio/vocal into workspace imports/ and add as an Audio Track" },
    { 0x38a78bfa, 0xffbda9fb, "Add selected audio file as a new Audio Track without replacing the current project" },
    { 0x3800d4aa, 0xff18f0c8, "Chop selected audio file into 16 MPC Pads (Equal 16)" },
    { 0xff2d2d30, 0xffe6e6ec, "Refresh workspace files" },
    { 0xff2d2d30, 0xffe6e6ec, "Reveal selected file or open workspace folder in the file manager" },
    { 0xff2d2d30, 0xfff44336, "Move selected file to Trash" },
};

/** A scan job: copies of what it needs and a pointer it never follows off the message thread. */
class ScanJob : public juce::ThreadPoolJob
{
public:
    using Finished = std::function<void (juce::int64, RecentFilesPanel::ScanResult)>;

    ScanJob (juce::File folderToScan, std::shared_ptr<RecentFilesPanel::ScanCache> sharedCache, juce::int64 scanGeneration,
             bool forced, Finished whenFinished)
        : juce::ThreadPoolJob ("Studio files scan")
        , folder (std::move (folderToScan))
        , cache (std::move (sharedCache))
        , generation (scanGeneration)
        , force (forced)
        , finished (std::move (whenFinished))
    {
    }

    JobStatus runJob() override
    {
        auto result = RecentFilesPanel::scanStudioFolder (folder, cache, force, [this] { return shouldExit(); });

        if (! shouldExit())
            juce::MessageManager::callAsync ([finished = finished, generation = generation,
                                              result = std::move (result)]() mutable { finished (generation, std::move (result)); });

        return jobHasFinished;
    }

private:
    const juce::File folder;
    const std::shared_ptr<RecentFilesPanel::ScanCache> cache;
    const juce::int64 generation;
    const bool force;
    const Finished finished;
};
} // namespace

RecentFilesPanel::RecentFilesPanel (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    titleLabel.setText ("Studio Files", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::primaryText));
    addAndMakeVisible (titleLabel);

    searchEditor.setMultiLine (false);
    searchEditor.setFont (juce::Font (12.0f));
    searchEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (Palette::fieldBackground));
    searchEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (Palette::fieldOutline));
    searchEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (Palette::accent));
    searchEditor.setColour (juce::TextEditor::textColourId, juce::Colour (Palette::primaryText));
    searchEditor.setTextToShowWhenEmpty ("Search files, vocals, projects...", juce::Colour (Palette::secondaryText));
    searchEditor.onTextChange = [this]
    {
        searchText = searchEditor.getText().trim();
        rebuildVisibleList();
    };
    addAndMakeVisible (searchEditor);

    juce::TextButton* toolbar[] = { &importButton, &trackButton, &padsButton, &syncButton, &openButton, &deleteButton };

    for (size_t i = 0; i < std::size (toolbar); ++i)
    {
        toolbar[i]->setColour (juce::TextButton::buttonColourId, juce::Colour (toolbarStyles[i].face));
        toolbar[i]->setColour (juce::TextButton::textColourOffId, juce::Colour (toolbarStyles[i].text));
        toolbar[i]->setTooltip (toolbarStyles[i].tooltip);
        addAndMakeVisible (*toolbar[i]);
    }

    importButton.onClick = [this] { importAudioFile(); };
    trackButton.onClick = [this] { addSelectedAsAudioTrack (false); };
    padsButton.onClick = [this] { chopSelectedToPads (0, false); };
    syncButton.onClick = [this] { rescan (true); };
    openButton.onClick = [this] { revealSelectedFile(); };
    deleteButton.onClick = [this] { deleteSelectedFile(); };
    trackButton.setEnabled (false);
    padsButton.setEnabled (false);
    padsButton.setWantsKeyboardFocus (false);
    deleteButton.setEnabled (false);

    for (int kind = 0; kind < 6; ++kind)
    {
        auto button = std::make_unique<FolderButton> (kind, kindFilterName (kind), shortLabels[kind], kindColour (kind));
        button->onClick = [this, kind] { setFilter (kind); };
        addAndMakeVisible (*button);
        filterButtons[(size_t) kind] = std::move (button);
    }

    updateFilterButtons();

    fileList = std::make_unique<FileListBox> (*this);
    addAndMakeVisible (*fileList);

    emptyLabel.setText ("No files found.\nGenerate some music or import audio!", juce::dontSendNotification);
    emptyLabel.setFont (juce::Font (13.5f));
    emptyLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));
    emptyLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (emptyLabel);

    walkNoteLabel.setFont (juce::Font (12.0f));
    walkNoteLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));
    walkNoteLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (walkNoteLabel);

    // In a build tree the stand-in's output folder lies four levels above the executable's folder.
    const auto defaultFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                   .getParentDirectory()
                                   .getChildFile ("../../../../output");

    if (defaultFolder.isDirectory())
    {
        studioFolder = defaultFolder;
        rescan (true);
    }

    startTimer (rescanIntervalMs);
}

RecentFilesPanel::~RecentFilesPanel()
{
    stopTimer();
    ++scanGeneration;
    // A running scan notices the request within one file-system call.
    util::stopPoolWithoutKill (scanPool);
}

void RecentFilesPanel::setStudioFolder (const juce::File& folder)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! folder.isDirectory())
        return;

    studioFolder = folder;
    rescan (true);
}

void RecentFilesPanel::rescan (bool force)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! studioFolder.isDirectory())
        return;

    if (! force && scanRunning.load())
        return;

    const auto generation = ++scanGeneration;
    scanRunning = true;

    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    scanPool.addJob (new ScanJob (studioFolder, scanCache, generation, force,
                                  [safeThis] (juce::int64 finishedGeneration, ScanResult result)
                                  {
                                      if (auto* panel = safeThis.getComponent())
                                          panel->handleScanFinished (finishedGeneration, std::move (result));
                                  }),
                     true);
}

void RecentFilesPanel::handleScanFinished (juce::int64 generation, ScanResult result)
{
    // A newer scan has started: its result is the one to show.
    if (generation != scanGeneration.load())
        return;

    scanRunning = false;
    lastScanFinishedMs = juce::Time::getMillisecondCounterHiRes();

    if (! result.changed)
        return;

    walkNote = result.walkNote;
    walkNoteLabel.setText (walkNote, juce::dontSendNotification);
    resized();
    applyScanResults (std::move (result.entries));
}

void RecentFilesPanel::applyScanResults (juce::Array<FileEntry> entries)
{
    allEntries = std::move (entries);
    kindCounts.fill (0);
    kindCounts[0] = allEntries.size();

    for (const auto& entry : allEntries)
        if (entry.kind >= 1 && entry.kind <= 5)
            ++kindCounts[(size_t) entry.kind];

    updateFilterButtons();
    rebuildVisibleList();
}

void RecentFilesPanel::rebuildVisibleList()
{
    const auto selectedPath = selectionIsValid() ? visibleEntries.getReference (selectedIndex).file.getFullPathName()
                                                 : juce::String();
    visibleEntries.clearQuick();
    const auto query = searchText.toLowerCase();

    for (const auto& entry : allEntries)
    {
        if (activeFilter != allFiles && activeFilter != entry.kind)
            continue;

        if (query.isNotEmpty())
        {
            const juce::String fields[] = { entry.displayName,         entry.file.getFileName(), entry.folder,
                                            entry.genre,               entry.key,                entry.prompt,
                                            kindFilterName (entry.kind), kindBadge (entry.kind) };
            const bool matches = std::any_of (std::begin (fields), std::end (fields),
                                              [&query] (const juce::String& field) { return field.toLowerCase().contains (query); });

            if (! matches)
                continue;
        }

        visibleEntries.add (entry);
    }

    selectedIndex = -1;

    if (selectedPath.isNotEmpty())
        for (int i = 0; i < visibleEntries.size(); ++i)
            if (visibleEntries.getReference (i).file.getFullPathName() == selectedPath)
            {
                selectedIndex = i;
                break;
            }

    const int keep = selectedIndex;
    fileList->updateContent();

    if (keep < 0)
        fileList->deselectAllRows();
    else
        fileList->selectRow (keep);

    selectedIndex = keep;
    fileList->repaint();
    updateEmptyStateText();
    updateButtonStates();
    fileList->setVisible (! visibleEntries.isEmpty());
    emptyLabel.setVisible (visibleEntries.isEmpty());
    // With nothing found, the empty list's own text says it.
    walkNoteLabel.setVisible (walkNote.isNotEmpty() && ! allEntries.isEmpty());
}

void RecentFilesPanel::updateFilterButtons()
{
    for (auto& button : filterButtons)
    {
        const int kind = button->getKind();
        button->setCount (kindCounts[(size_t) (kind >= 0 && kind <= 5 ? kind : 0)]);
        button->setActive (kind == activeFilter);
    }
}

void RecentFilesPanel::updateButtonStates()
{
    const bool audio = selectionIsValid() && visibleEntries.getReference (selectedIndex).isAudio;
    trackButton.setEnabled (audio);
    padsButton.setEnabled (audio && chopAvailable);
    deleteButton.setEnabled (selectionIsValid());
}

void RecentFilesPanel::setChopToPadsAvailable (bool available)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chopAvailable = available;
    padsButton.setTooltip (available ? toolbarStyles[2].tooltip : chopUnavailableTip);
    updateButtonStates();
}

void RecentFilesPanel::updateEmptyStateText()
{
    juce::String text;

    if (allEntries.isEmpty() && walkNote.isNotEmpty())
        text = "No studio files found.\n" + walkNote;
    else if (allEntries.isEmpty())
        text = "No studio files found.\nGenerate music or click + Import to add audio!";
    else if (searchText.isNotEmpty())
        text = "No files matching \"" + searchText + "\" in " + kindFilterName (activeFilter) + ".";
    else
        text = "No files in " + kindFilterName (activeFilter) + ".";

    emptyLabel.setText (text, juce::dontSendNotification);
}

void RecentFilesPanel::setFilter (int kind)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (kind == activeFilter)
        return;

    activeFilter = kind;
    updateFilterButtons();
    rebuildVisibleList();
    repaint();
}

RecentFilesPanel::FileEntry RecentFilesPanel::getVisibleEntry (int index) const
{
    return juce::isPositiveAndBelow (index, visibleEntries.size()) ? visibleEntries.getReference (index) : FileEntry();
}

void RecentFilesPanel::timerCallback()
{
    if (isShowing() && studioFolder.isDirectory())
        rescan (false);
}

void RecentFilesPanel::visibilityChanged()
{
    if (! isShowing() || ! studioFolder.isDirectory())
        return;

    if (lastScanFinishedMs > 0.0 && juce::Time::getMillisecondCounterHiRes() - lastScanFinishedMs < 1000.0)
        return;

    rescan (false);
}

void RecentFilesPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (Palette::panelBackground));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    if (getWidth() > 20)
    {
        g.setColour (juce::Colour (Palette::frameOutline).withAlpha ((juce::uint8) 0xbf));
        g.fillRect (10, headerBottom, getWidth() - 20, 1);
    }

    if (sidebarDividerX >= 1 && getHeight() - 10 > headerBottom + 4)
    {
        g.setColour (juce::Colour (Palette::frameOutline).withAlpha ((juce::uint8) 0xa6));
        g.fillRect (sidebarDividerX, headerBottom + 4, 1, getHeight() - 10 - (headerBottom + 4));
    }
}
