// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/transport/TransportComponent.h"

#include "ui/Palette.h"

namespace
{
const juce::Identifier fontSizeProperty{ "fontSize" };
constexpr juce::uint32 neutralText = Palette::secondaryText;

void styleButton (juce::TextButton& button,
                  juce::uint32 face,
                  juce::uint32 text,
                  double fontSize,
                  const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    button.getProperties().set (fontSizeProperty, fontSize);
    button.setTooltip (tooltip);
}

void styleToggle (juce::TextButton& button, double fontSize, const juce::String& tooltip)
{
    styleButton (button, Palette::trackBackground, Palette::secondaryText, fontSize, tooltip);
    button.setColour (juce::TextButton::buttonOnColourId, Palette::colour (Palette::accent));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    button.setClickingTogglesState (true);
}

juce::String formatMinutesSeconds (double seconds)
{
    const auto whole = juce::jmax (0, (int) seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::FlexItem fixed (juce::Component& c, float width, float height)
{
    return juce::FlexItem (c).withWidth (width).withHeight (height);
}

juce::FlexItem gap (float width) { return juce::FlexItem().withWidth (width).withHeight (1.0f); }
} // namespace

TransportComponent::TransportComponent (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    styleButton (playButton,
                 Palette::success,
                 0xff000000,
                 12.5,
                 "Play the loaded audio file/reference or dry MIDI preview.");
    styleButton (pauseButton,
                 Palette::warning,
                 0xff000000,
                 12.5,
                 "Pause the current audio file/reference or dry MIDI preview.");
    styleButton (stopButton,
                 Palette::trackBackground,
                 Palette::primaryText,
                 12.5,
                 "Stop playback / recording and return to start.");
    styleButton (recordButton,
                 0xff6e2228,
                 0xffffffff,
                 12.5,
                 "Record armed Audio or MIDI / Sample Pad Tracks [R].");
    styleToggle (loopButton, 12.5, "Loop the currently loaded preview/reference [L].");
    styleToggle (metronomeButton, 10.0, "Metronome click [C]");
    styleButton (countInButton, Palette::trackBackground, Palette::secondaryText, 11.0, "Recording count-in");
    styleToggle (testToneButton,
                 11.5,
                 "Play a dry test tone through the audio device. This does not use live FX or mastering.");
    styleButton (saveButton, Palette::trackBackground, Palette::primaryText, 12.0, "Save the project");
    styleButton (
        openButton,
        Palette::trackBackground,
        Palette::primaryText,
        12.5,
        "Open an Orvane project (.hxv), MIDI (.mid), or import vocals/stems/audio (.wav/.flac/.mp3/.aiff).");
    styleButton (audioButton, Palette::trackBackground, Palette::primaryText, 12.5, "Audio Settings");
    styleButton (toolsButton, 0xff383839, Palette::primaryText, 12.5, {});

    pauseButton.setEnabled (false);
    stopButton.setEnabled (false);

    playButton.onClick = [this] { play(); };
    pauseButton.onClick = [this] { pause(); };
    stopButton.onClick = [this] { stop(); };
    recordButton.onClick = [this] { listeners.call ([] (Listener& l) { l.recordClicked(); }); };
    loopButton.onClick = [this] { engine.setLoopEnabled (loopButton.getToggleState()); };
    metronomeButton.onClick = [this]
    {
        const bool on = metronomeButton.getToggleState();
        engine.getAudioTrackEngine().metronomeEnabled = on;
        listeners.call ([on] (Listener& l) { l.metronomeToggled (on); });
    };
    testToneButton.onClick = [this]
    {
        const bool on = testToneButton.getToggleState();
        engine.setTestTone (on);

        if (on && !engine.isTransportRunning())
            engine.play();
        else if (!on && engine.isTransportRunning())
            engine.stop();
    };
    saveButton.onClick = [this] { listeners.call ([] (Listener& l) { l.saveRequested (false, false); }); };

    for (auto* b : { &playButton,
                     &pauseButton,
                     &stopButton,
                     &recordButton,
                     &loopButton,
                     &metronomeButton,
                     &countInButton,
                     &saveButton,
                     &openButton,
                     &audioButton,
                     &toolsButton,
                     &testToneButton })
        addAndMakeVisible (b);

    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    positionSlider.setRange (0.0, 1.0);
    positionSlider.onDragEnd = [this]
    {
        const auto seconds = positionSlider.getValue() * juce::jmax (0.0, engine.getTotalLength());
        engine.setPosition (seconds, true);
        lastPosition = seconds;
        listeners.call ([seconds] (Listener& l) { l.positionChanged (seconds); });
    };

    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 34, 20);
    tempoSlider.setRange (40.0, 240.0, 1.0);
    tempoSlider.onValueChange = [this]
    {
        const auto bpm = (int) tempoSlider.getValue();

        if (bpm == displayBpm)
            return;

        displayBpm = bpm;
        listeners.call ([bpm] (Listener& l) { l.tempoChanged (bpm); });
    };

    for (auto* s : { &positionSlider, &tempoSlider })
        addAndMakeVisible (s);

    tempoLabel.setText ("BPM", juce::dontSendNotification);
    scopeLabel.setText (
        "Scope: backend WAV/reference = mastered offline | live MIDI = dry/no live FX/mastering | "
        "external audio = generic reference",
        juce::dontSendNotification);
    scopeLabel.setTooltip (withPlaybackScopeNotes ("Playback scope reference"));
    scopeLabel.setFont (juce::Font (11.0f));
    statusLabel.setFont (juce::Font (11.5f));
    statusLabel.setMinimumHorizontalScale (1.0f);

    for (auto* l : { &tempoLabel, &timeLabel, &totalTimeLabel, &barBeatLabel, &statusLabel, &scopeLabel })
    {
        l->setColour (juce::Label::textColourId, juce::Colour (neutralText));
        l->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (l);
    }

    for (auto* l : { &tempoLabel, &timeLabel, &totalTimeLabel, &barBeatLabel })
        l->setFont (juce::Font (12.0f));

    setStatusMessage ("Ready", juce::Colour (neutralText));

    lastPosition = engine.getCurrentPosition();
    lastTotalLength = engine.getTotalLength();
    setBpm (appState.getBpm());
    updatePositionDisplay();
    syncCountInAndMetronome();

    appState.addListener (this);
    engine.addListener (this);
    startTimer (33);
}

TransportComponent::~TransportComponent()
{
    stopTimer();
    engine.removeListener (this);
    appState.removeListener (this);
}

//==============================================================================
juce::String TransportComponent::compactStatusText (const juce::String& text)
{
    auto single = text.replaceCharacters ("\r\n\t", "   ");

    while (single.contains ("  "))
        single = single.replace ("  ", " ");

    single = single.trim();

    if (single.length() > 48)
        single = single.substring (0, 45).trimEnd() + "...";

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
    statusLabel.setText (compactStatusText (text), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.setTooltip (withPlaybackScopeNotes (text));
}

void TransportComponent::setBpm (int bpm)
{
    displayBpm = juce::jlimit (40, 240, bpm);
    tempoSlider.setValue (displayBpm, juce::dontSendNotification);
}

void TransportComponent::updateTempoDisplay() { setBpm (appState.getBpm()); }

void TransportComponent::updatePositionDisplay()
{
    const auto total = juce::jmax (0.0, lastTotalLength);
    timeLabel.setText (formatMinutesSeconds (lastPosition), juce::dontSendNotification);
    totalTimeLabel.setText ("/ " + formatMinutesSeconds (total), juce::dontSendNotification);

    const auto tempo = engine.getBpm() > 0.0 ? engine.getBpm() : 120.0;
    const auto beats = juce::jmax (0.0, lastPosition) * tempo / 60.0;
    const auto bar = (int) (beats / 4.0) + 1;
    const auto beat = (int) std::fmod (beats, 4.0) + 1;
    barBeatLabel.setText (juce::String (bar) + ":" + juce::String (beat), juce::dontSendNotification);

    if (!positionSlider.isMouseButtonDown())
        positionSlider.setValue (total > 0.0 ? juce::jlimit (0.0, 1.0, lastPosition / total) : 0.0,
                                 juce::dontSendNotification);
}

void TransportComponent::syncCountInAndMetronome()
{
    metronomeButton.setToggleState (engine.getAudioTrackEngine().metronomeEnabled.load(),
                                    juce::dontSendNotification);
}

void TransportComponent::updateRecordState()
{
    const auto state = engine.getTransportState();
    const bool running = state == 1 || state == 2;
    const bool countIn = engine.getAudioTrackEngine().countInActive.load();
    const bool content = engine.hasPlayableContent();
    const bool metronome = engine.getAudioTrackEngine().metronomeEnabled.load();
    const bool recording = engine.isRecordingAudio() || (engine.isMidiRecordMode() && running);

    isPlaying = running;
    playButton.setEnabled ((content || metronome || engine.isMidiRecordMode()) && !running && !countIn);
    pauseButton.setEnabled (running);
    stopButton.setEnabled (countIn || recording || running || state == 4 || engine.isTestToneOn()
                           || lastPosition > 0.001);

    if (countIn)
    {
        recordButton.setButtonText ("CI..");
        recordButton.setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::warning));
        recordButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        return;
    }

    recordButton.setButtonText (recording ? "REC" : engine.isMidiRecordMode() ? "ARM" : "Rec");
    recordButton.setColour (juce::TextButton::buttonColourId,
                            juce::Colour (recording                   ? Palette::error
                                          : engine.isMidiRecordMode() ? 0x8cf44336u
                                                                      : 0xff6e2228u));
    recordButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
}

//==============================================================================
void TransportComponent::play()
{
    if (!(engine.hasPlayableContent() || engine.isMidiRecordMode()
          || engine.getAudioTrackEngine().metronomeEnabled.load()))
    {
        setStatusMessage ("No audio or MIDI loaded - generate or load a file first",
                          Palette::colour (Palette::error));
        return;
    }

    engine.play();
    isPlaying = true;
    updateRecordState();

    if (!engine.isMidiRecordMode() && !engine.isRecordingAudio())
    {
        const bool midiOnly = !engine.isAudioFileLoaded() && engine.getMidiPlayer().isLoaded();
        const juce::String prefix = engine.isAudioFileLoaded()
                                        ? "Playing loaded audio file/reference... (dur: "
                                    : midiOnly ? "Playing dry/unmastered MIDI preview... (dur: "
                                               : "Playing Audio Tracks... (dur: ";
        setStatusMessage (prefix + juce::String (engine.getTotalLength(), 1)
                              + (midiOnly ? "s, no live FX/mastering)" : "s)"),
                          Palette::colour (Palette::success));
    }

    listeners.call ([] (Listener& l) { l.playClicked(); });
}

void TransportComponent::pause()
{
    engine.pause();
    isPlaying = false;
    updateRecordState();
    listeners.call ([] (Listener& l) { l.pauseClicked(); });
}

void TransportComponent::stop()
{
    listeners.call ([] (Listener& l) { l.stopClicked(); });
    engine.stop();
    isPlaying = false;
    lastPosition = 0.0;
    updatePositionDisplay();
    updateRecordState();
}

void TransportComponent::timerCallback()
{
    const auto position = engine.getCurrentPosition();
    const auto total = engine.getTotalLength();

    if (std::abs (position - lastPosition) > 0.01 || std::abs (total - lastTotalLength) > 0.01)
    {
        lastPosition = position;
        lastTotalLength = total;
        updatePositionDisplay();
    }

    syncCountInAndMetronome();
}

void TransportComponent::transportStateChanged (int) { updateRecordState(); }

void TransportComponent::bpmChanged (int bpm) { setBpm (bpm); }

//==============================================================================
void TransportComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int pad = w < 950 ? 4 : 8;
    const int inner = juce::jmax (0, w - 2 * pad);
    const int rows = juce::jmax (0, h - 4);
    const int scopeH = juce::jmin (rows, 14);
    const int avail = rows - scopeH;
    scopeLabel.setBounds (pad, avail + 2, inner, scopeH);

    const int rowH = juce::jlimit (22, 30, avail);
    const int rowY = avail / 2 - rowH / 2 + 2;
    const int smallY = avail / 2 - 9;
    const auto rh = (float) rowH;

    const int w1 = juce::jmin (inner, 524);
    juce::FlexBox buttons;
    buttons.alignItems = juce::FlexBox::AlignItems::center;
    buttons.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    buttons.items = { fixed (playButton, 44, rh),    gap (3), fixed (pauseButton, 48, rh),     gap (3),
                      fixed (stopButton, 44, rh),    gap (3), fixed (recordButton, 44, rh),    gap (4),
                      fixed (loopButton, 50, rh),    gap (4), fixed (metronomeButton, 30, rh), gap (2),
                      fixed (countInButton, 28, rh), gap (6), fixed (saveButton, 60, rh),      gap (3),
                      fixed (openButton, 46, rh),    gap (3), fixed (audioButton, 48, rh),     gap (3),
                      fixed (toolsButton, 48, rh) };
    buttons.performLayout (juce::Rectangle<int> (pad, rowY, w1, rowH));

    int rest = inner - w1;
    const int sliderWidth = w < 950 ? 78 : 88;
    const int fixedWidth = sliderWidth + 112;
    const int room = rest - fixedWidth - 256;
    const bool statusShown = room >= 60;
    const int statusWidth = juce::jmin (room, 210);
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
        tempo.items.add (fixed (statusLabel, (float) statusWidth, 22));
    }

    tempo.performLayout (juce::Rectangle<int> (pad + w1 + rest, smallY, w2, 22));

    int x = pad + w1;
    const int leftGap = juce::jmin (rest, 4);
    x += leftGap;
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

    const int g2 = juce::jmin (rest, 4);
    positionSlider.setBounds (x + t + g2, smallY, juce::jmax (0, rest - g2), 22);
}

void TransportComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawLine (0.0f, (float) getHeight() - 0.5f, (float) getWidth(), (float) getHeight() - 0.5f, 1.0f);
}
