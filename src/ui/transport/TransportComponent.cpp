/*
 * Drives the transport bar: its buttons, sliders and labels act on the audio engine and the
 * application state, and tell the component's listeners about clicks and tempo changes. Play,
 * pause and stop call the engine and then updateRecordState(), which reads the engine's state
 * again and sets the buttons from it. Texts for the user go through setStatusMessage(), which puts
 * a one-line form in the label and the whole text in its tooltip. The constructor fills the
 * widgets before it registers for notices and starts the timer; the destructor undoes both.
 */
#include "ui/transport/TransportComponent.h"

#include "project/Identifiers.h"
#include "ui/transport/SilentPlayback.h"
#include "ui/transport/TransportColours.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <optional>

namespace
{
constexpr const char* playTooltip = "Play the loaded audio file/reference or dry MIDI preview.";

// The font size is kept as a property on the button, since a TextButton has no font of its own;
// saveButtonWidthFor() reads it back to measure.
const juce::Identifier fontSizeProperty{ "fontSize" };

void styleButton (juce::TextButton& button,
                  juce::uint32 face,
                  juce::uint32 text,
                  double fontSize,
                  const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));

    // 0 stands for no colour given and leaves the look's own text colour in place.
    if (text != 0)
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));

    button.getProperties().set (fontSizeProperty, fontSize);
    button.setTooltip (tooltip);
}

void styleToggle (juce::TextButton& button, double fontSize, const juce::String& tooltip)
{
    styleButton (button, Palette::trackBackground, Palette::secondaryText, fontSize, tooltip);
    button.setColour (juce::TextButton::buttonOnColourId, Palette::colour (Palette::accent));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    // The click flips the state before onClick runs, so the handlers of these toggles read the new
    // state.
    button.setClickingTogglesState (true);
}

juce::FlexItem fixed (juce::Component& c, float width, float height)
{
    // These are starting sizes: a FlexItem may shrink by default, so a row squeezes its items when
    // the bar is too narrow.
    return juce::FlexItem (c).withWidth (width).withHeight (height);
}

juce::FlexItem gap (float width) { return juce::FlexItem().withWidth (width).withHeight (1.0f); }

/** A typed tempo: a number above 0, "BPM" after it or not; nothing for any other text. */
std::optional<double> tempoFromText (const juce::String& typed)
{
    auto text = typed.trim();

    if (text.endsWithIgnoreCase ("bpm"))
        text = text.dropLastCharacters (3).trimEnd();

    // Digits and at most one dot pass, so "-5", "1e3" and "1.2.3" are refused, whereas "120 BPM"
    // has been cut to "120" by now.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.')
        || text == ".")
        return std::nullopt;

    const auto value = text.getDoubleValue();
    // "0" is refused here, as is a number too large to be finite. The value is not held to the
    // slider's range; the slider does that itself, turning 300 into 240.
    return std::isfinite (value) && value > 0.0 ? std::optional<double> (value) : std::nullopt;
}
} // namespace

TransportComponent::TransportComponent (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    using namespace TransportColours;
    styleButton (playButton, Palette::success, 0, 12.5, playTooltip);
    styleButton (
        pauseButton, Palette::warning, 0, 12.5, "Pause the current audio file/reference or dry MIDI preview.");
    styleButton (stopButton,
                 Palette::trackBackground,
                 Palette::primaryText,
                 12.5,
                 "Stop playback / recording and return to start.");
    styleButton (recordButton, idleRecord, 0xffffffff, 12.5, "Record armed Audio or MIDI / Sample Pad Tracks [R].");
    styleToggle (loopButton, 12.5, "Loop the currently loaded preview/reference [L].");
    styleToggle (testToneButton,
                 11.5,
                 "Play a dry test tone through the audio device. This does not use live FX or mastering.");
    styleButton (saveButton, Palette::trackBackground, Palette::primaryText, 12.0, {});
    styleButton (
        openButton,
        Palette::trackBackground,
        Palette::primaryText,
        12.5,
        "Open an Orvane project (.hxv), MIDI (.mid), or import vocals/stems/audio (.wav/.flac/.mp3/.aiff).");
    styleButton (audioButton, Palette::trackBackground, 0, 12.5, "Audio Settings");
    styleButton (toolsButton, toolsFace, Palette::primaryText, 12.5, {});

    pauseButton.setEnabled (false);
    stopButton.setEnabled (false);

    playButton.onClick = [this] { play(); };
    pauseButton.onClick = [this] { pause(); };
    stopButton.onClick = [this] { stop(); };
    recordButton.onClick = [this] { listeners.call ([] (Listener& l) { l.recordClicked(); }); };
    loopButton.onClick = [this] { engine.getPlayback().setLoopEnabled (loopButton.getToggleState()); };
    testToneButton.onClick = [this] { toggleTestTone(); };
    saveButton.onClick = [this] { showSaveExportMenu(); };
    // Lets mouseDown() see presses on the button, needed for the right click; the destructor takes
    // it off again.
    saveButton.addMouseListener (this, false);
    openButton.onClick = [this] { showOpenDialog(); };
    toolsButton.onClick = [this] { showToolsMenu(); };
    audioButton.onClick = [this]
    {
        if (onOpenAudioSettings)
            onOpenAudioSettings();
    };

    metronomeButton.onClick = [this] { setMetronomeEnabled (metronomeButton.getToggleState()); };
    metronomeButton.onRightClick = [this] { showCountInMenu (&metronomeButton); };
    countInButton.onClick = [this]
    {
        const auto bars = engine.getTransport().getCountInBars();
        // Steps through 0, 1, 2 and back to 0 bars; a count other than 0 or 1 also goes to 0.
        setCountInBars (bars == 0 ? 1 : bars == 1 ? 2 : 0);
    };
    countInButton.onRightClick = [this] { showCountInMenu (&countInButton); };

    for (auto* c : std::initializer_list<juce::Component*>{ &playButton,
                                                             &pauseButton,
                                                             &stopButton,
                                                             &recordButton,
                                                             &loopButton,
                                                             &metronomeButton,
                                                             &countInButton,
                                                             &positionSlider,
                                                             &tempoSlider,
                                                             &testToneButton,
                                                             &saveButton,
                                                             &openButton,
                                                             &toolsButton,
                                                             &audioButton,
                                                             &tempoLabel,
                                                             &timeLabel,
                                                             &barBeatLabel,
                                                             &totalTimeLabel,
                                                             &statusLabel,
                                                             &scopeLabel })
        addAndMakeVisible (c);

    syncCountInAndMetronome();
    updateCountInTooltips();

    tempoSlider.setSliderStyle (juce::Slider::LinearBar);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 45, 20);
    tempoSlider.setRange (40.0, 240.0, 1.0);
    tempoSlider.setValue (appState.getBpm(), juce::dontSendNotification);
    tempoSlider.setTooltip ("Adjust live playback tempo (BPM) and grid speed");
    tempoSlider.valueFromTextFunction = [this] (const juce::String& typed)
    {
        // Text that is no number keeps the tempo; the slider's own reading would make it 0, then 40.
        const auto tempo = tempoFromText (typed);

        if (tempo.has_value())
            return *tempo;

        const int kept = (int) tempoSlider.getValue();
        setStatusMessage ("\"" + typed.trim() + "\" is not a tempo: the tempo stays " + juce::String (kept) + " BPM",
                          Palette::colour (Palette::warning));
        // Handing back the current value leaves the slider unchanged, so onValueChange does not
        // run for a rejected text.
        return (double) kept;
    };
    tempoSlider.onValueChange = [this]
    {
        const auto bpm = (int) tempoSlider.getValue();
        // Into the step the gesture opened; the engine follows the project's tempo.
        auto& project = appState.getProjectState();
        auto* undo = &project.getUndoManager();
        // The tempo goes into the project tree with the undo manager, and a missing GENERATION
        // node is made through it too, so undo can take both back.
        project.getTree().getOrCreateChildWithName (Project::IDs::GENERATION, undo).setProperty (Project::IDs::bpm, (double) bpm, undo);
        {
            // The guard lives for setBpm() alone; its braces end before the listeners are called.
            AppState::UnrecordedGenerationData unrecorded (appState);
            appState.setBpm (bpm);
        }
        listeners.call ([bpm] (Listener& l) { l.tempoChanged (bpm); });
    };

    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    positionSlider.setRange (0.0, 1.0, 0.0005);
    positionSlider.setValue (0.0, juce::dontSendNotification);
    positionSlider.setSliderSnapsToMousePosition (true);
    positionSlider.setTooltip ("Click or drag to scrub playback position");
    positionSlider.onDragStart = [this] { isScrubbing = true; };
    positionSlider.onDragEnd = [this]
    {
        // Cleared before the last seek, so that seek no longer counts as part of the drag.
        isScrubbing = false;
        seek();
    };
    positionSlider.onValueChange = [this]
    {
        const auto total = engine.getPlayback().getTotalLength();

        // A length of 0 leaves the last known one in place.
        if (total > 0.0)
            lastTotalLength = total;

        seek();
    };

    const auto setupLabel = [] (juce::Label& label,
                                const juce::String& text,
                                juce::Font font,
                                juce::Justification justification,
                                juce::BorderSize<int> border)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setBorderSize (border);
    };
    setupLabel (tempoLabel, "BPM", juce::Font (12.0f), juce::Justification::centredRight, { 0, 2, 0, 2 });
    tempoLabel.setColour (juce::Label::textColourId, juce::Colour (neutral));
    setupLabel (timeLabel, "0:00", juce::Font (14.5f, juce::Font::bold), juce::Justification::centredRight, { 0, 2, 0, 2 });
    setupLabel (barBeatLabel, "1:1", juce::Font (12.0f, juce::Font::bold), juce::Justification::centred, { 0, 2, 0, 2 });
    barBeatLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::accent));
    barBeatLabel.setTooltip ("Bar : Beat");
    setupLabel (totalTimeLabel, "/ 0:00", juce::Font (12.5f), juce::Justification::centredLeft, { 0, 1, 0, 2 });
    totalTimeLabel.setColour (juce::Label::textColourId, juce::Colour (neutral));

    statusLabel.setFont (juce::Font (11.0f));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    // Keeps the label from squeezing its letters; fitStatusFont() measures at the same scale of 1,
    // so a size found to fit is drawn as measured.
    statusLabel.setMinimumHorizontalScale (1.0f);
    setStatusMessage ("Ready", juce::Colour (neutral));

    scopeLabel.setFont (juce::Font (11.0f));
    scopeLabel.setColour (juce::Label::textColourId, juce::Colour (neutral));
    scopeLabel.setJustificationType (juce::Justification::centredLeft);
    scopeLabel.setText ("Scope: backend WAV/reference = mastered offline | live MIDI = dry/no live FX/mastering | "
                        "external audio = generic reference",
                        juce::dontSendNotification);
    scopeLabel.setTooltip (withPlaybackScopeNotes ("Playback scope reference"));

    // The bar may be built while the engine already holds a song, so it starts from the engine's
    // position and length.
    lastPosition = engine.getPlayback().getCurrentPosition();
    lastTotalLength = engine.getPlayback().getTotalLength();
    updatePositionDisplay();
    updateSaveButton (true);
    updateTempoDisplay();

    // Registered last, once the widgets are set up, as a callback may use them. The timer then
    // ticks about 30 times a second.
    appState.addListener (this);
    engine.getNotices().addListener (this);
    startTimer (33);
}

TransportComponent::~TransportComponent()
{
    // The state and the engine are held by reference and are called here, so both must outlive
    // this component.
    saveButton.removeMouseListener (this);
    appState.removeListener (this);
    engine.getNotices().removeListener (this);
    stopTimer();
}

//==============================================================================
juce::String TransportComponent::compactStatusText (const juce::String& text)
{
    // Characters are swapped by position, so both strings need the same length: three kinds of
    // break, three spaces.
    auto single = text.replaceCharacters ("\r\n\t", "   ");

    // One pass can leave doubles: three spaces become two, and the next pass makes them one.
    while (single.contains ("  "))
        single = single.replace ("  ", " ");

    single = single.trim();

    return single;
}

juce::String TransportComponent::withPlaybackScopeNotes (const juce::String& text)
{
    return text
           + "\n\nPlayback scope:\n- Backend-generated WAV/reference = mastered offline path\n"
             "- Live MIDI preview = dry/unmastered with no live FX/mastering\n"
             "- External loaded audio = generic audio file/reference unless provenance is known";
}

void TransportComponent::setStatusMessage (const juce::String& text, juce::Colour colour)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    contentWhenTextSet = engine.getPlayback().hasPlayableContent();
    // The label shows the text on one line while the tooltip keeps its line breaks. The font is
    // fitted last, since that reads the text back from the label.
    statusLabel.setText (compactStatusText (text), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.setTooltip (withPlaybackScopeNotes (text));
    fitStatusFont();
}

void TransportComponent::fitStatusFont()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A long status is shown whole in up to three shorter lines rather than cut with an ellipsis.
    const auto text = statusLabel.getText();
    const auto area = statusLabel.getLookAndFeel().getLabelBorderSize (statusLabel).subtractedFrom (statusLabel.getLocalBounds());
    // A wrapped line can lose the blanks at its break, so both sides are compared without blanks.
    const auto letters = text.removeCharacters (" \t\n");

    // Tries 11 down to 8 in half steps and stops at the first size that draws the whole text; if
    // none does, the label stays at 8.
    for (float size = 11.0f; size >= 8.0f; size -= 0.5f)
    {
        statusLabel.setFont (juce::Font (size));
        const auto font = statusLabel.getLookAndFeel().getLabelFont (statusLabel);
        // Smaller letters also win lines: an area 26 high takes 2 lines of a font 11 high and 3 of
        // one 8 high.
        const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                              statusLabel.getJustificationType(), lines, 1.0f);
        juce::String drawn;

        // A cut text ends in an ellipsis, so the glyphs are compared, not counted.
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        if (drawn == letters)
            return;
    }
}

int TransportComponent::saveButtonWidthFor (int height)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto font = saveButton.getLookAndFeel().getTextButtonFont (saveButton, height);

    // The size styleButton() stored overrides the look's font height, unless it is 4 or less.
    if (const auto* size = saveButton.getProperties().getVarPointer (fontSizeProperty); size != nullptr && (double) *size > 4.0)
        font.setHeight ((float) (double) *size);

    float widest = 0.0f;

    // Measures the four texts together so that the width, and with it the whole row, stays put
    // when the button's text changes.
    for (const auto* text : { "Save As*", "Save As", "Save *", "Save" })
        widest = juce::jmax (widest, font.getStringWidthFloat (text));

    // Room for the look's side indents, which grow with the button's height and font.
    const int indent = juce::jmax (4, juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + height / 4));
    // With a font 12 high on a button 30 high the indent is min(7, 9) = 7, so a text 50 wide gives
    // 50 + 14 + 2 = 66; results below 60 are raised to 60.
    return juce::jmax (60, (int) std::ceil (widest) + 2 * indent + 2);
}

//==============================================================================
void TransportComponent::play()
{
    // MIDI record mode or an enabled metronome is reason enough to start with no song loaded.
    if (!(engine.getPlayback().hasPlayableContent() || engine.getTransport().isMidiRecordMode()
          || engine.getAudioTrackEngine().metronomeEnabled.load()))
    {
        setStatusMessage ("No audio or MIDI loaded - generate or load a file first",
                          juce::Colour (TransportColours::failure));
        return;
    }

    engine.getPlayback().play();

    // The tick says "Playing" once the font is in and the song starts.
    if (engine.getPlayback().isWaitingForFontToPlay())
    {
        // isPlaying is left to updateRecordState() on this path, and the listeners still hear of
        // the click.
        setStatusMessage (waitingForFontText, Palette::colour (Palette::accent));
        updateRecordState();
        listeners.call ([] (Listener& l) { l.playClicked(); });
        return;
    }

    isPlaying = true;
    // Runs before the status texts below, as it may write a status of its own while a take is
    // armed or recording; the "Playing" texts are skipped then.
    updateRecordState();

    if (playbackIsSilent (engine))
    {
        setStatusMessage (silentPlaybackText(), Palette::colour (Palette::warning));
    }
    else if (!engine.getTransport().isMidiRecordMode() && !engine.getPlayback().isRecordingAudio())
    {
        // A loaded audio file wins over a MIDI sequence. A sequence alone lasting 92.5 seconds
        // reads "(dur: 92.5s, no live FX/mastering)"; with neither, the text speaks of Audio
        // Tracks.
        const bool audio = engine.getPlayback().isAudioFileLoaded();
        const bool midiOnly = !audio && engine.getPlayback().isMidiSequenceLoaded();
        const juce::String prefix = audio      ? "Playing loaded audio file/reference... (dur: "
                                    : midiOnly ? "Playing dry/unmastered MIDI preview... (dur: "
                                               : "Playing Audio Tracks... (dur: ";
        setStatusMessage (prefix + juce::String (engine.getPlayback().getTotalLength(), 1)
                              + (midiOnly ? "s, no live FX/mastering)" : "s)"),
                          juce::Colour (TransportColours::playing));
    }

    listeners.call ([] (Listener& l) { l.playClicked(); });
}

void TransportComponent::pause()
{
    engine.getPlayback().pause();
    isPlaying = false;
    updateRecordState();
    listeners.call ([] (Listener& l) { l.pauseClicked(); });
}

void TransportComponent::stop()
{
    // The listeners are told before the engine stops, unlike in play() and pause(), so they can
    // still see a take that is running.
    listeners.call ([] (Listener& l) { l.stopClicked(); });
    engine.getPlayback().stop();
    isPlaying = false;
    // Zeroed before updateRecordState(), which keeps Stop enabled while the position is off the
    // start.
    lastPosition = 0.0;
    updatePositionDisplay();
    updateRecordState();
}

void TransportComponent::toggleTestTone()
{
    const bool on = testToneButton.getToggleState();

    if (on && playbackIsSilent (engine))
    {
        // The click has already switched the button on; it goes back silently, as no tone was
        // started.
        testToneButton.setToggleState (false, juce::dontSendNotification);
        setStatusMessage (noTestToneDeviceText(), Palette::colour (Palette::warning));
        return;
    }

    engine.getPlayback().setTestTone (on);
    const bool running = hxv::isRunning (engine.getTransport().getState());

    // Switching the tone on starts an idle transport and joins a running one; switching it off
    // stops the transport in both cases.
    if (on && !running)
        engine.getPlayback().play();
    else if (!on && running)
        engine.getPlayback().stop();
}

void TransportComponent::updateRecordState()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto state = engine.getTransport().getState();
    const bool running = hxv::isRunning (state);
    auto& tracks = engine.getAudioTrackEngine();
    const bool countIn = tracks.countInActive.load();
    const bool content = engine.getPlayback().hasPlayableContent();
    const bool metronome = tracks.metronomeEnabled.load();
    const bool audioRecording = engine.getPlayback().isRecordingAudio();
    const bool midiMode = engine.getTransport().isMidiRecordMode();
    // MIDI mode alone means armed; it counts as recording once the transport runs. An audio
    // recording counts by itself.
    const bool recording = audioRecording || (midiMode && running);

    isPlaying = running;
    lastMidiRecordMode = midiMode;
    const bool playable = content || metronome || midiMode;
    playButton.setEnabled (playable && !running && !countIn);
    // A disabled Play says what it waits for.
    playButton.setTooltip (playable || running || countIn ? juce::String (playTooltip)
                           : playbackIsSilent (engine)
                               ? "Nothing to play yet, and no audio device: choose one in Audio settings, then generate, "
                                 "import or record something (or turn the metronome on)"
                               : "Nothing to play yet: generate, import or record something (or turn the metronome on)");
    pauseButton.setEnabled (running);
    // Stop stays within reach beyond plain playback: for a count-in, a pause, a test tone, a wait
    // for the font, and to return from a position past 0.001.
    stopButton.setEnabled (countIn || recording || running || state == hxv::TransportState::paused || engine.getPlayback().isTestToneOn()
                           || engine.getPlayback().isWaitingForFontToPlay()
                           || lastPosition > 0.001);
    positionSlider.setEnabled ((content || running || lastPosition > 0.001) && !countIn);

    if (countIn)
    {
        recordButton.setButtonText ("CI..");
        recordButton.setColour (juce::TextButton::buttonColourId, juce::Colour (TransportColours::countIn));
        recordButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        // Returns here so that the count-in colours stay and the status text is left alone.
        return;
    }

    const bool armed = midiMode && !running && !audioRecording;
    // With no audio recording, MIDI mode reads "ARM" while the transport is idle and "REC" once it
    // runs. An audio recording reads "REC" in either mode, and "Rec" is what remains.
    recordButton.setButtonText (recording ? "REC" : armed ? "ARM" : "Rec");
    recordButton.setColour (juce::TextButton::buttonColourId,
                            juce::Colour (recording ? TransportColours::failure
                                          : armed   ? TransportColours::armedRecord
                                                    : TransportColours::idleRecord));
    recordButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    refreshRecordStatus (audioRecording, midiMode, running);
}

void TransportComponent::refreshRecordStatus (bool audioRecording, bool midiArmed, bool running)
{
    if (audioRecording)
    {
        setStatusMessage ("Recording Audio Track(s)... press Stop or Rec to finish",
                          juce::Colour (TransportColours::failure));
    }
    else if (midiArmed)
    {
        setStatusMessage (running ? "REC MIDI / Pads - live take active (press Stop or Rec to finish)"
                                  : "ARMED (MIDI / Pads) - press Play or Rec, or play keys/pads",
                          juce::Colour (TransportColours::arming));
    }
    else if (!running)
    {
        const auto current = statusLabel.getText();

        // Replaces MIDI texts only, so an error or a hint set elsewhere survives the refresh. The
        // starts must match the MIDI texts written above.
        if (current.startsWith ("REC MIDI") || current.startsWith ("ARMED (MIDI")
            || current.startsWith ("Recording MIDI"))
            setStatusMessage ("Ready", juce::Colour (TransportColours::neutral));
    }
}

//==============================================================================
void TransportComponent::mouseDown (const juce::MouseEvent& e)
{
    // Left clicks reach the menu through onClick, so only the right button is handled here; the
    // component test leaves out clicks on the bar itself.
    if (e.eventComponent == &saveButton && e.mods.isRightButtonDown())
        showSaveExportMenu();
}

void TransportComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int pad = w < 950 ? 4 : 8;
    const int inner = juce::jmax (0, w - 2 * pad);
    const int rows = juce::jmax (0, h - 4);
    // The scope line takes up to 14 pixels at the bottom first; the rows above share what is left.
    const int scopeH = juce::jmin (rows, 14);
    const int avail = rows - scopeH;
    scopeLabel.setBounds (pad, avail + 2, inner, scopeH);

    // Rows are centred in the height left over: at a height of 60, avail is 60 - 4 - 14 = 42, rowH
    // 30, rowY 21 - 15 + 2 = 8 and smallY 12.
    const int rowH = juce::jlimit (22, 30, avail);
    const int rowY = avail / 2 - rowH / 2 + 2;
    const int smallY = avail / 2 - 9;
    const auto rh = (float) rowH;

    // The save button takes the width its widest text needs in its font, so no text wraps or is cut.
    const int saveWidth = saveButtonWidthFor (rowH);
    // 524 is the sum of the widths and gaps below with a save button of 60; a wider one adds its
    // difference, so 66 makes 530. A change to those items has to change 524 too.
    const int w1 = juce::jmin (inner, 524 + saveWidth - 60);
    juce::FlexBox buttons;
    buttons.flexWrap = juce::FlexBox::Wrap::noWrap;
    buttons.alignItems = juce::FlexBox::AlignItems::center;
    buttons.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    buttons.items = { fixed (playButton, 44, rh),    gap (3), fixed (pauseButton, 48, rh),     gap (3),
                      fixed (stopButton, 44, rh),    gap (3), fixed (recordButton, 44, rh),    gap (4),
                      fixed (loopButton, 50, rh),    gap (4), fixed (metronomeButton, 30, rh), gap (2),
                      fixed (countInButton, 28, rh), gap (6), fixed (saveButton, (float) saveWidth, rh),      gap (3),
                      fixed (openButton, 46, rh),    gap (3), fixed (audioButton, 48, rh),     gap (3),
                      fixed (toolsButton, 48, rh) };
    buttons.performLayout (juce::Rectangle<int> (pad, rowY, w1, rowH));

    int rest = inner - w1;
    const int sliderWidth = w < 950 ? 78 : 88;
    // 112 is the label's 40, the gap of 4 and the test tone button's 68.
    const int fixedWidth = sliderWidth + 112;
    // The time and position column gives up some width so that a status text fits in two lines.
    const int room = rest - fixedWidth - (w < 1300 ? 200 : 256);
    // A bar 1400 wide with w1 at 530 has 854 left and a room of 398, capped at 360 below. Under 60
    // the label is hidden and the space goes to the position slider.
    const bool statusShown = room >= 60;
    const int statusWidth = juce::jmin (room, 360);
    const int statusHeight = juce::jlimit (22, 28, avail);
    const int w2 = juce::jmin (rest, fixedWidth + (statusShown ? statusWidth + 6 : 0));
    rest -= w2;
    statusLabel.setVisible (statusShown);

    juce::FlexBox tempo;
    tempo.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    tempo.alignItems = juce::FlexBox::AlignItems::center;
    tempo.items = { fixed (tempoLabel, 40, 22),
                    fixed (tempoSlider, (float) sliderWidth, 22),
                    gap (4),
                    fixed (testToneButton, 68, 22) };

    if (statusShown)
    {
        tempo.items.add (gap (6));
        tempo.items.add (fixed (statusLabel, (float) statusWidth, (float) statusHeight));
    }

    // Set against the right edge: with w2 at 566 and 288 left between, the group starts at 8 + 530
    // + 288 = 826 and ends at 1392.
    tempo.performLayout (juce::Rectangle<int> (pad + w1 + rest, smallY, w2, 22));

    int x = pad + w1;
    const int leftGap = juce::jmin (rest, 4);
    x += leftGap;
    // Gaps and widths are capped by what remains, so `rest` does not fall below 0.
    rest -= leftGap;
    rest -= juce::jmin (rest, 4);
    const int t = juce::jmin (rest, 122);

    juce::FlexBox time;
    time.alignItems = juce::FlexBox::AlignItems::center;
    time.items = { fixed (timeLabel, 40, 22),
                   fixed (totalTimeLabel, 42, 22),
                   juce::FlexItem (barBeatLabel).withFlex (1.0f).withHeight (22) };
    time.performLayout (juce::Rectangle<int> (x, smallY, t, 22));
    rest -= t;
    // Runs once the status label has its new bounds, since the number of lines depends on them.
    fitStatusFont();

    const int g2 = juce::jmin (rest, 4);
    // In the same example 542 + 122 + 4 puts the slider at 668, 154 wide, ending 4 before the
    // tempo group.
    positionSlider.setBounds (x + t + g2, smallY, juce::jmax (0, rest - g2), 22);
}

void TransportComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));

    if (tempoWarningActive)
    {
        auto area = tempoLabel.getBounds();

        // A label squeezed to nothing is left out, so the halo goes round the slider alone.
        if (area.isEmpty())
            area = tempoSlider.getBounds();
        else if (!tempoSlider.getBounds().isEmpty())
            area = area.getUnion (tempoSlider.getBounds());

        // Grown past the widgets, because they are drawn over this component's own painting and
        // would cover a halo of their size.
        const auto halo = area.toFloat().expanded (2.0f, 1.5f);
        g.setColour (juce::Colour (Palette::warning).withAlpha ((juce::uint8) 41));
        g.fillRoundedRectangle (halo, 5.0f);
        g.setColour (juce::Colour (TransportColours::warningOutline));
        g.drawRoundedRectangle (halo, 5.0f, 1.8f);
    }

    g.setColour (Palette::colour (Palette::frameOutline));
    // Half a pixel up centres the 1 pixel line on the bottom row, so it stays sharp.
    g.drawLine (0.0f, (float) getHeight() - 0.5f, (float) getWidth(), (float) getHeight() - 0.5f, 1.0f);
}
