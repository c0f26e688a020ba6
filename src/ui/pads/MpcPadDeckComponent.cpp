/*
 * Runs a deck of sixteen pads: a mouse press sounds a pad in the engine and, in step or record
 * mode, also becomes a note that listeners are asked to write. Loading a kit goes from the menu
 * through a file chooser and a reader to kitFileRead, which checks the bound track again because
 * it may have changed meanwhile. The deck also hosts one chop editor, either docked above the pads
 * or borrowed by a floating window. Listeners supply the playhead and grid and can bind the deck
 * to another track during a call, so the order around those calls matters.
 */
#include "ui/pads/MpcPadDeckComponent.h"

#include "engine/pads/MpcNoteRepeat.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/arrangement/TrackInstrumentMenuSections.h"
#include "ui/window/BoxShowing.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <optional>

namespace
{
constexpr int padsItemId = 1;
constexpr int firstCatalogueItemId = 200000; // the catalogue sections number their items from here
} // namespace

MpcPadDeckComponent::MpcPadDeckComponent (hxv::AudioEngine& audioEngine, Project::ProjectState& projectState)
    : engine (audioEngine)
    , project (projectState)
    , chopEditor (audioEngine.getFormatManager())
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Added without being made visible; it takes no room in the layout until a sample is opened or
    // the Chop button is pressed.
    addChildComponent (chopEditor);
    chopEditor.setProject (&project);
    chopEditor.onClose = [this] { closeChopEditor(); };
    chopEditor.onPopOutToggled = [this] { setChopEditorPoppedOut (!isChopEditorPoppedOut()); };
    chopEditor.onSliceClicked = [this] (int slice)
    {
        const auto& slices = chopEditor.getSlices();

        // The slice list is read at the time of the click, and an index outside it is ignored.
        if (!juce::isPositiveAndBelow (slice, (int) slices.size()))
            return;

        const double deviceRate = engine.getDevice().getSampleRate();
        // A device that reports no rate would make the ratio below a division by zero, so 44100
        // stands in for it.
        const double engineRate = deviceRate > 0.0 ? deviceRate : 44100.0;
        // The ratio lets the sample keep its pitch on another device rate: 48000 over 44100 is
        // about 1.088 source samples per output sample.
        engine.getPads().getPreviewSampler().startPreview (chopEditor.getSample(), slices[(size_t) slice].first,
                                                 slices[(size_t) slice].second,
                                                 chopEditor.getSampleRate() / engineRate, 0.9f, 3.0);
    };
    stepButton.setClickingTogglesState (true);
    stepButton.setTooltip ("Step input: each pad writes a note at the playhead and moves it one grid step on.");
    repeatButton.setClickingTogglesState (true);
    repeatButton.setTooltip ("Note repeat: held pads repeat at the chosen division and swing.");
    repeatButton.onClick = [this]
    {
        // Division and swing are sent before the latch is switched, so repeating starts with the
        // values the controls show.
        applyRepeatSettings();
        engine.getPads().setNoteRepeatLatched (repeatButton.getToggleState());
        report (repeatButton.getToggleState() ? "Note Repeat ON" : "Note Repeat OFF");
    };

    // Item ids are the division plus one, as 0 means no selection in a combo box. Item 5, chosen
    // below, is therefore division 4, and every reader of the id subtracts one again.
    for (int d = 0; d < 10; ++d)
        divisionChoice.addItem (hxv::repeatDivisionName (d), d + 1);

    divisionChoice.setSelectedId (5, juce::dontSendNotification); // 1/16
    divisionChoice.setTooltip ("The grid of note repeat and timing correction.");
    divisionChoice.onChange = [this] { applyRepeatSettings(); };

    swingSlider.setRange (50.0, 75.0, 1.0);
    swingSlider.setValue (50.0, juce::dontSendNotification);
    swingSlider.setTextValueSuffix ("%");
    swingSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 20);
    swingSlider.setTooltip ("Swing of note repeat and timing correction (50% is straight).");
    swingSlider.onValueChange = [this] { applyRepeatSettings(); };

    timingCorrectButton.setTooltip ("Moves the track's notes onto the chosen grid with the chosen swing.");
    timingCorrectButton.onClick = [this]
    {
        const int division = divisionChoice.getSelectedId() - 1;
        const double swing = swingSlider.getValue();
        // The deck only asks for the correction; the listeners are the ones to move the notes.
        listeners.call ([=] (Listener& l) { l.mpcTimingCorrectRequested (division, swing); });
        report ("Timing Correct: " + hxv::repeatDivisionName (division) + " swing "
                + juce::String (juce::roundToInt (swing)) + "%");
    };

    chopButton.setTooltip ("Open the sample chop editor and live sampler");
    chopButton.onClick = [this] { showChopEditor(); };
    kitButton.setTooltip ("Load an MPC drum program (.xpm) onto the pads");
    kitButton.onClick = [this]
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Load Kit...");
        menu.addItem (2, "Load Kit to New Track...");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&kitButton),
                            [safe = juce::Component::SafePointer<MpcPadDeckComponent> (this)] (int item)
                            {
                                if (safe != nullptr)
                                    safe->kitMenuChosen (item);
                            });
    };

    instrumentButton.setTooltip ("What the deck's track plays: its sixteen pads, or an instrument of the library.");
    instrumentButton.onClick = [this]
    {
        buildInstrumentMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&instrumentButton),
                                             [safeThis = juce::Component::SafePointer<MpcPadDeckComponent> (this)] (int id)
                                             {
                                                 if (safeThis != nullptr)
                                                     safeThis->handleInstrumentMenuResult (id);
                                             });
    };

    for (auto* c : std::initializer_list<juce::Component*>{ &stepButton, &repeatButton, &divisionChoice, &swingSlider,
                                                            &timingCorrectButton, &chopButton, &kitButton, &instrumentButton })
        addAndMakeVisible (c);
}

MpcPadDeckComponent::~MpcPadDeckComponent()
{
    // The window only borrows the chop editor, which is a member of the deck, so it must let go
    // before the members are destroyed.
    if (chopWindow != nullptr)
        chopWindow->clearContentComponent();
}

// Counts the refresh and repaints; no pad or kit state is copied into the deck, since painting
// asks the engine which pads have samples.
void MpcPadDeckComponent::refreshFromProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    ++projectRefreshes;

    // The kits the tracks name reach the pad samplers through the project's road to the engine.
    repaint();
}

// Falls back to the documents folder when the user has no kit folder yet; the folder is not
// created here.
juce::File MpcPadDeckComponent::defaultKitFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto kits = documents.getChildFile ("Orvane").getChildFile ("UserKits");
    return kits.isDirectory() ? kits : documents;
}

void MpcPadDeckComponent::kitMenuChosen (int item)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A menu dismissed without a choice reports 0 and ends here.
    if (item != 1 && item != 2)
        return;

    const bool newTrack = item == 2;
    // The chooser is kept as a member because it must stay alive until its asynchronous dialog has
    // answered.
    kitChooser = std::make_unique<juce::FileChooser> ("Load MPC Drum Program", defaultKitFolder(), "*.xpm;*.XPM");
    kitChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [safe = juce::Component::SafePointer<MpcPadDeckComponent> (this), newTrack] (
                                 const juce::FileChooser& chooser)
                             {
                                 if (safe == nullptr)
                                     return;

                                 const auto file = chooser.getResult();

                                 // A cancelled dialog gives an empty file, which loads nothing.
                                 if (file != juce::File())
                                     safe->loadKitFile (file, newTrack);
                             });
}

// Hands the work to kitReader when one is set, together with both callbacks. Otherwise the kit is
// read right here, done runs before this method returns, and replaced is not used.
void MpcPadDeckComponent::readKit (int trackIndex, const juce::File& file, KitRead done, KitReplaced replaced)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (kitReader != nullptr)
    {
        kitReader (trackIndex, file, std::move (done), std::move (replaced));
        return;
    }

    // This sampler lives only until the method returns, so done must take what it needs from it
    // during the call.
    hxv::MpcPadSampler scratch;
    const auto result = scratch.loadXpmKit (file, {}, engine.getFormatManager());
    done (result, scratch);
}

void MpcPadDeckComponent::loadKitFile (const juce::File& file, bool createNewTrack)
{
    const auto loading = "Loading Sample Kit: " + file.getFileName() + "...";
    report (loading);
    // Remembered so that kitFileRead can tell whether the deck was bound to another track while
    // the file was read.
    const int trackAtStart = boundTrack;
    const juce::Component::SafePointer<MpcPadDeckComponent> safe (this);

    // A track index of -1 tells the reader that the kit is for a track that does not exist yet.
    readKit (
        createNewTrack ? -1 : trackAtStart, file,
        [safe, file, createNewTrack, trackAtStart] (const hxv::MpcPadSampler::LoadResult& result,
                                                    const hxv::MpcPadSampler& scratch)
        {
            if (safe != nullptr)
                safe->kitFileRead (file, createNewTrack, trackAtStart, result, scratch);
        },
        // The newer load has said what it did; a line that still says "Loading" is cleared.
        [safe, loading]
        {
            if (safe == nullptr)
                return;

            if (safe->statusText == loading)
                safe->setStatusMessage ({});

            safe->listeners.call ([&loading] (Listener& l) { l.mpcStatusEnded (loading); });
        });
}

// Puts a kit that has been read into the project. The order matters: failures and a changed track
// return before anything is altered, the undo step opens before the first write, and the listeners
// run before the kit is stored because they may bind the deck to a new track.
void MpcPadDeckComponent::kitFileRead (const juce::File& file, bool createNewTrack, int trackAtStart,
                                       const hxv::MpcPadSampler::LoadResult& result, const hxv::MpcPadSampler& scratch)
{
    if (! result.success)
    {
        report ("Failed to load Sample Kit: " + (result.error.isNotEmpty() ? result.error : file.getFileName()));
        return;
    }

    // The deck was bound to another track while the kit was read: the kit was meant for the one before.
    if (! createNewTrack && boundTrack != trackAtStart)
    {
        report ("Sample Kit not loaded: the track changed while " + file.getFileName() + " was read");
        return;
    }

    // A kit loaded into the bound track is one undo step; one on a new track is part of adding it.
    std::optional<Project::InstrumentChangeStep> step;

    // The step is held until the method returns, so it spans the property writes and the kit
    // stored below, which pass no undo manager of their own. A new track or an invalid bound track
    // leaves it empty.
    if (! createNewTrack && project.getTracks().getTrack (boundTrack).isValid())
        step.emplace (project.getInstruments(), boundTrack, "Load Kit " + result.programName);

    // The kit is what the track plays from now on, whatever it played before. A pad track's pads play
    // from the sampler of its channel, which is never the drum channel's: its notes would go elsewhere.
    if (auto track = project.getTracks().getTrack (boundTrack); step.has_value() && track.isValid())
    {
        // Channels count from 0 here, so 9 is MIDI channel 10, the drum channel.
        if (Project::trackPlayChannel (track, boundTrack) == 9)
            track.setProperty (Project::IDs::midiChannel, project.getTracks().findFreeMidiChannel(), nullptr);

        track.setProperty (Project::IDs::instrumentId, Project::padInstrumentId, nullptr);
    }

    int channel = -1;
    // The first listener to return a channel of 0 or more settles it and the rest are not asked;
    // -1 means that none has answered.
    listeners.call ([&] (Listener& l)
                    {
                        if (channel < 0)
                            channel = l.mpcKitLoadedResolveChannel (result.programName, createNewTrack);
                    });

    // With no channel resolved, the listeners are told through the plain notification instead.
    if (channel < 0)
        listeners.call ([&] (Listener& l) { l.mpcKitLoaded (result.programName, createNewTrack); });

    // The listeners have bound the deck to the track that takes the kit by now; the engine takes the
    // kit from the project.
    if (project.getTracks().getTrack (boundTrack).isValid())
    {
        // The settings of all sixteen pads are gathered from the scratch sampler and stored under
        // boundTrack as it is now, which for a new track differs from the one at the start.
        std::array<hxv::MpcPadSettings, 16> pads;

        for (int pad = 0; pad < 16; ++pad)
            pads[(size_t) pad] = scratch.getPadSettings (pad);

        project.getPadKits().setTrackPadKit (boundTrack, pads, result.programName, file.getFullPathName(), nullptr);
    }

    // Uses the channel the listeners gave, or the deck's own when there was none, held to the
    // sixteen samplers 0 to 15.
    engine.getPads().setActivePadSampler (juce::jlimit (0, 15, channel >= 0 ? channel : boundChannel));
    report ("Loaded Sample Kit: " + result.programName + " (" + juce::String (result.padsLoaded) + " pads)");
    repaint();
}

// Moves the one editor between the deck and its window, so its sample and slices stay loaded.
// Asking for the state it is already in does nothing, which also covers a posted close that
// arrives after the editor was docked another way.
void MpcPadDeckComponent::setChopEditorPoppedOut (bool poppedOut)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (poppedOut == isChopEditorPoppedOut())
        return;

    if (poppedOut)
    {
        // The window is built on first use and only hidden when the editor is docked, so later
        // calls reuse it.
        if (chopWindow == nullptr)
        {
            chopWindow = std::make_unique<FloatingToolWindow> ("Sample Chop Editor", juce::Colour (0xff1e1e1e), nullptr);
            chopWindow->setResizable (true, false);
            chopWindow->setResizeLimits (520, 240, 1920, 1080);
            chopWindow->onCloseButtonPressed = [safe = juce::Component::SafePointer<MpcPadDeckComponent> (this)]
            {
                // The window is being closed from its own handler: dock after it returns.
                juce::MessageManager::callAsync (
                    [safe]
                    {
                        if (safe != nullptr)
                            safe->setChopEditorPoppedOut (false);
                    });
            };
        }

        chopPoppedOut = true;
        removeChildComponent (&chopEditor);
        chopEditor.setVisible (true);
        // The window does not take ownership of the editor, and false keeps it from resizing
        // itself to fit the content.
        chopWindow->setContentNonOwned (&chopEditor, false);
        chopWindow->present (900, 360, getTopLevelComponent());
        chopEditor.setPoppedOut (true);
    }
    else
    {
        chopPoppedOut = false;
        chopWindow->clearContentComponent();
        chopWindow->setVisible (false);
        addChildComponent (chopEditor);
        // Docking leaves the editor open in the deck; hiding it is up to closeChopEditor.
        chopEditor.setVisible (true);
        chopEditor.setPoppedOut (false);
    }

    // A docked editor takes height from the pads, so the pad area has to be worked out again after
    // either move.
    resized();
    repaint();
}

void MpcPadDeckComponent::setInstrumentChoices (const UI::PresetsByCategory& expansionPresets,
                                                 const std::vector<UI::SharedInstrumentCatalog::Entry>& entries)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instrumentChoices = UI::buildSharedInstrumentCatalog (expansionPresets, entries);
}

// Ticks the entry whose id matches the bound track's instrument. The catalogue sections number
// their items by position, which handleInstrumentMenuResult turns back into an entry.
juce::PopupMenu MpcPadDeckComponent::buildInstrumentMenu() const
{
    const auto current =
        project.getTracks().getTrack (boundTrack).getProperty (Project::IDs::instrumentId).toString();
    juce::PopupMenu menu;
    menu.addItem (padsItemId, "MPC Pads (16 pads)", true, current == Project::padInstrumentId);
    menu.addSeparator();
    UI::addCatalogCategoryMenus (menu, *instrumentChoices, current);
    return menu;
}

// Translates a menu id into an instrument id: 200003 is entry 3 of the catalogue. A dismissed menu
// gives 0, which matches neither branch, so the id stays empty and nothing is sent.
void MpcPadDeckComponent::handleInstrumentMenuResult (int itemId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::String id;

    if (itemId == padsItemId)
        id = Project::padInstrumentId;
    else if (juce::isPositiveAndBelow (itemId - firstCatalogueItemId, (int) instrumentChoices->entries.size()))
        id = instrumentChoices->entries[(size_t) (itemId - firstCatalogueItemId)].id;

    if (id.isEmpty() || boundTrack < 0)
        return;

    // Copied first so that all listeners get the same track even if one of them binds the deck
    // elsewhere during the call.
    const int track = boundTrack;
    listeners.call ([track, &id] (Listener& l) { l.mpcPadInstrumentChosen (track, id); });
}

// Sends both settings whichever control changed, so the engine's pair matches what the deck shows.
void MpcPadDeckComponent::applyRepeatSettings()
{
    auto& repeat = engine.getPads().getNoteRepeat();
    repeat.setDivision (divisionChoice.getSelectedId() - 1);
    repeat.setSwingPercent (swingSlider.getValue());
}

void MpcPadDeckComponent::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto row = area.removeFromTop (24);
    stepButton.setBounds (row.removeFromLeft (52));
    row.removeFromLeft (4);
    repeatButton.setBounds (row.removeFromLeft (62));
    row.removeFromLeft (4);
    divisionChoice.setBounds (row.removeFromLeft (76));
    area.removeFromTop (4);
    row = area.removeFromTop (24);
    timingCorrectButton.setBounds (row.removeFromRight (juce::jmin (110, row.getWidth() / 2)));
    row.removeFromRight (4);
    swingSlider.setBounds (row);
    area.removeFromTop (4);
    row = area.removeFromTop (24);
    chopButton.setBounds (row.removeFromLeft (60));
    row.removeFromLeft (4);
    kitButton.setBounds (row.removeFromLeft (60));
    row.removeFromLeft (4);
    instrumentButton.setBounds (row.removeFromLeft (juce::jmin (120, row.getWidth())));
    area.removeFromTop (6);
    area.removeFromBottom (18); // the status line

    // A docked editor gets a third of the height left, within 120 to 220 pixels: 450 left gives
    // 150, 900 gives 220. In its own window it takes none.
    if (chopEditor.isVisible() && !isChopEditorPoppedOut())
    {
        chopEditor.setBounds (area.removeFromTop (juce::jlimit (120, 220, area.getHeight() / 3)));
        area.removeFromTop (4);
    }
    // The pad size is rounded down first and the square built from it, so getPadBounds gets the
    // same size back. An area of 410 by 330 gives pads of 82 and a centred square of 328. A deck
    // too small for pads ends at 0 and not below.
    const int size = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()) / 4);
    padArea = juce::Rectangle<int> (size * 4, size * 4).withCentre (area.getCentre());
}

// Takes over the sample and slices and shows them wherever the editor currently is, docked or in
// its window.
void MpcPadDeckComponent::openSampleInChopEditor (hxv::PadSampleData sample, double sampleRate,
                                                  std::vector<hxv::ChopSliceRange> slices, double tempo,
                                                  const juce::String& title)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chopEditor.setSample (std::move (sample), sampleRate, std::move (slices), tempo, title);
    // Made visible before resized runs, because the layout reserves room only for a visible
    // editor.
    chopEditor.setVisible (true);

    if (isChopEditorPoppedOut())
        UI::bringForward (*chopWindow);
    setStatusMessage (title);
    resized();
    repaint();
}

void MpcPadDeckComponent::showChopEditor()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An editor in its own window is already open, so it is only brought to the front.
    if (isChopEditorPoppedOut())
    {
        UI::bringForward (*chopWindow);
        return;
    }

    if (chopEditor.isVisible())
        return;

    chopEditor.setVisible (true);
    resized();
    repaint();
}

void MpcPadDeckComponent::showPadsFromChop (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    closeChopEditor();
    refreshButtonStates();

    // An empty text keeps the status line as it was.
    if (text.isNotEmpty())
        setStatusMessage (text);

    repaint();
}

void MpcPadDeckComponent::setPadMuteMode (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    engine.getMidiInputs().setPadMuteMode (on);
    repaint();
}

bool MpcPadDeckComponent::padHasSample (int pad) const
{
    // Asks the sampler of the deck's channel, so the answer follows the binding; a channel outside
    // 0 to 15 is held to the nearest end.
    return engine.getPads().getPadSampler (juce::jlimit (0, 15, boundChannel)).padHasSample (pad);
}

// Docks the editor first if it is in its window, since docking leaves it visible in the deck, and
// then hides it there. An editor that is already hidden is left untouched.
void MpcPadDeckComponent::closeChopEditor()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (isChopEditorPoppedOut())
        setChopEditorPoppedOut (false);

    if (!chopEditor.isVisible())
        return;

    // The preview plays from the editor's sample, so it is stopped before the editor is emptied
    // below.
    engine.getPads().getPreviewSampler().stopPreview();
    chopEditor.setVisible (false);
    chopEditor.setSample (nullptr, 44100.0, {}, 120.0, {});
    resized();
    repaint();
}

// Pads count from the bottom left, four to a row, going up. Pad 5 is in column 5 % 4 = 1 and in
// row 3 - 5 / 4 = 2 from the top.
juce::Rectangle<int> MpcPadDeckComponent::getPadBounds (int pad) const
{
    const int size = padArea.getWidth() / 4;
    return { padArea.getX() + (pad % 4) * size, padArea.getY() + (3 - pad / 4) * size, size, size };
}

int MpcPadDeckComponent::padAt (juce::Point<int> position) const
{
    // The cells are shrunk by the same 3 pixels as in paint, so a click in the gap between two
    // pads hits neither.
    for (int pad = 0; pad < 16; ++pad)
        if (getPadBounds (pad).reduced (3).contains (position))
            return pad;

    return -1;
}

void MpcPadDeckComponent::mouseDown (const juce::MouseEvent& e)
{
    const int pad = padAt (e.getPosition());

    if (pad < 0 || !e.mods.isLeftButtonDown())
        return;

    // Harder towards the top of the pad, as a finger lands.
    const auto cell = getPadBounds (pad);
    // In a cell 80 pixels high, a click 20 below its top gives 1 - 0.7 * 0.25 = 0.825; the bottom
    // edge comes to about 0.3. The jmax guards the division against a cell of no height.
    const float velocity = juce::jlimit (0.3f, 1.0f, 1.0f - 0.7f * (float) (e.y - cell.getY()) / (float) juce::jmax (1, cell.getHeight()));
    padPressed (pad, velocity);
}

void MpcPadDeckComponent::mouseUp (const juce::MouseEvent&) { padReleased(); }

// Releases the pad still held before starting the new one, so one pad at most is held by the mouse
// and its recorded note is closed before another opens.
void MpcPadDeckComponent::padPressed (int pad, float velocity)
{
    padReleased();
    heldPad = pad;
    // The hit supplies the note number that step input, recording and the status line all use.
    const auto hit = engine.getPads().resolvePadHit (pad, velocity, boundChannel);
    engine.getPads().triggerPad (pad, velocity, boundChannel, false);
    // A velocity of 0.825 becomes 105. The lower limit is 1 because a MIDI note-on with velocity 0
    // counts as a note-off.
    const int midiVelocity = juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f));

    // Step input goes before recording: the note is written at once and none is left open for the
    // release to finish.
    if (stepButton.getToggleState())
        listeners.call ([&] (Listener& l) { l.mpcPadStepInput (hit.note, midiVelocity); });
    else if (recordOn || overdubOn)
        startRecordingNote (hit.note, midiVelocity);

    report ("Pad " + juce::String (pad + 1) + " (note " + juce::String (hit.note) + ")");
}

// Ends the held pad's sound and any note being recorded. Without a held pad it does nothing, so a
// mouse button released after a click outside the pads has no effect.
void MpcPadDeckComponent::padReleased()
{
    if (heldPad < 0)
        return;

    engine.getPads().releasePad (heldPad, boundChannel);
    // Cleared before the listeners are called, so a release that comes back from one of them does
    // not act on this pad twice.
    heldPad = -1;
    finishRecordingNote();
    repaint();
}

// Takes the furthest beat any listener gives. With no listener, or only negative answers, the
// result stays negative and startRecordingNote records nothing.
double MpcPadDeckComponent::askPlayheadBeat()
{
    double beat = -1.0;
    listeners.call ([&beat] (Listener& l) { beat = juce::jmax (beat, l.getQuantizedPlayheadBeat()); });
    return beat;
}

// The listener called last decides, and a step of zero or less is replaced by 0.25 beats, so
// callers get a positive length.
double MpcPadDeckComponent::askGridStep()
{
    double step = 0.25;
    listeners.call ([&step] (Listener& l) { step = l.getGridStepBeats(); });
    return step > 0.0 ? step : 0.25;
}

void MpcPadDeckComponent::startRecordingNote (int note, int velocity)
{
    const double start = askPlayheadBeat();

    if (start < 0.0)
        return;

    recording = { note, velocity, start };
    recordingActive = true;
    juce::Array<PadNoteMark> marks;
    // How long the pad will be held is unknown yet, so the mark is one grid step long until the
    // note is finished.
    marks.add ({ note, start, askGridStep() });
    listeners.call ([&marks] (Listener& l) { l.mpcPadNotesRecorded (marks); });
}

// Closes the note opened by startRecordingNote and reports it with its final length; without an
// open note, as after step input, it does nothing.
void MpcPadDeckComponent::finishRecordingNote()
{
    if (!recordingActive)
        return;

    recordingActive = false;
    const double step = askGridStep();
    const bool running = hxv::isRunning (engine.getTransport().getState());
    // A stopped transport records one grid step and moves on; a running one records what was held.
    const double length = running ? juce::jmax (step, askPlayheadBeat() - recording.startBeat) : step;
    // Copied so that a listener which starts another note during the call cannot change the one
    // being reported.
    const auto note = recording;
    listeners.call ([&] (Listener& l) { l.mpcPadNoteRecorded (note.note, note.velocity, note.startBeat, length, !running); });
    // An empty list takes back the provisional mark sent at the press.
    listeners.call ([] (Listener& l) { l.mpcPadNotesRecorded ({}); });
}

// Record wins over overdub: when both are asked for, only recordOn is set. The engine is told that
// MIDI is being recorded in either mode, and the listeners learn which one it is.
void MpcPadDeckComponent::setRecordMode (bool record, bool overdubOnly, const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    recordOn = record;
    overdubOn = overdubOnly && !record;
    engine.getPlayback().setMidiRecordMode (recordOn || overdubOn);
    refreshButtonStates();
    setStatusMessage (text);
    notifyPadRecordStateChanged (boundTrack, recordOn, overdubOn);
}

// Changes only the deck's own line; report does this and also passes the text to the listeners.
void MpcPadDeckComponent::setStatusMessage (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    statusText = text;
    repaint();
}

void MpcPadDeckComponent::report (const juce::String& text)
{
    setStatusMessage (text);
    listeners.call ([&text] (Listener& l) { l.mpcStatusMessage (text); });
}

void MpcPadDeckComponent::notifyPadRecordStateChanged (int trackIndex, bool record, bool overdub)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([=] (Listener& l) { l.mpcPadRecordStateChanged (trackIndex, record, overdub); });
}

// Returning false marks the key as not used by the deck.
bool MpcPadDeckComponent::handleKeyPress (const juce::KeyPress&) { return false; }

bool MpcPadDeckComponent::keyStateChanged (bool) { return false; }

// While a text editor has the focus, typed letters belong to it and must not play pads. With
// nothing focused the cast gives null and the keys are wanted.
bool MpcPadDeckComponent::wantsComputerKeys() const
{
    return padKeysEnabled
           && dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr;
}

void MpcPadDeckComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));

    if (statusText.isNotEmpty())
    {
        // The status text takes the error colour as long as record or overdub is on, whatever it
        // says.
        g.setColour (Palette::colour (recordOn || overdubOn ? Palette::error : Palette::secondaryText));
        g.setFont (11.0f);
        UI::PaintedText::draw (g, statusText, getLocalBounds().reduced (8, 2).removeFromBottom (16),
                               juce::Justification::centredLeft, true);
    }

    for (int pad = 0; pad < 16; ++pad)
    {
        const auto cell = getPadBounds (pad).reduced (3);
        // The held pad's colour comes before the one for a loaded sample, so a press shows on
        // empty and loaded pads alike.
        g.setColour (pad == heldPad ? Palette::colour (Palette::accent)
                     : padHasSample (pad) ? juce::Colour (0xff1f5f55)
                                          : Palette::colour (Palette::buttonFace));
        g.fillRoundedRectangle (cell.toFloat(), 4.0f);
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (11.0f);
        UI::PaintedText::draw (g, juce::String (pad + 1), cell, juce::Justification::centred);
    }
}
