/*
 * Shows one library entry and plays its audio through a transport that an AudioSourcePlayer pulls
 * on the shared device manager. setEntry stops playback, fills the labels and calls loadFile,
 * which either installs a new reader and thumbnail or unloads the old ones and sets a placeholder
 * text. Whether readerSource is set then decides if the buttons are enabled and if startPlayback
 * does anything. While the transport plays, a timer repaints the position line and notices the end
 * of the file.
 */
#include "ui/library/SamplePreviewPanel.h"
#include "ui/window/PaintedText.h"
#include "util/RegularFile.h"

SamplePreviewPanel::SamplePreviewPanel (juce::AudioDeviceManager* devices) : deviceManager (devices)
{
    // Without registered formats createReaderFor would find no match, and every file would end in
    // the placeholder.
    formatManager.registerBasicFormats();

    const auto style = [this] (juce::Label& label, juce::Font font, juce::Colour colour)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (label);
    };
    style (nameLabel, juce::Font (16.0f, juce::Font::bold), juce::Colour (0xffe6e6ec));
    style (infoLabel, juce::Font (13.0f), juce::Colour (0xffa6a6b2));
    style (tagsLabel, juce::Font (12.0f), juce::Colour (0xff1e90ff).withAlpha ((juce::uint8) 0xcc));

    playButton.setTooltip ("Play preview");
    stopButton.setTooltip ("Stop preview");
    playButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff429845));
    stopButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffcb372d));

    for (auto* button : { &playButton, &stopButton })
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6e6ec));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe6e6ec));
        button->addListener (this);
        button->setEnabled (false); // until an entry with audio is chosen
        addAndMakeVisible (*button);
    }
}

SamplePreviewPanel::~SamplePreviewPanel()
{
    stopTimer();

    // The player leaves the device before the sources it pulls from go.
    if (playerAttached && deviceManager != nullptr)
        deviceManager->removeAudioCallback (&player);

    // Released from the outside in: the player drops the transport, the transport drops its raw
    // pointer to readerSource and its use of the read-ahead thread, and then the reader can be
    // deleted.
    player.setSource (nullptr);
    transport.setSource (nullptr);
    readerSource.reset();
    // It has no client left, so it ends at its next wake; killed, it would take the process with it.
    readAheadThread.stopThread (-1);
}

void SamplePreviewPanel::setEntry (const SampleLibraryEntry& newEntry)
{
    // Comes before the new file is loaded, so choosing an entry also ends the sound, position and
    // timer of the previous one.
    stopPlayback();
    entry = newEntry;
    hasEntry = true;

    nameLabel.setText (entry.displayName, juce::dontSendNotification);

    // Subcategory "Bass", key "C", duration 1.5 and bpm 120 give "Bass  |  Key: C  |  1.50s  |
    // 120 BPM". Empty texts and numbers that are not positive are skipped.
    juce::String info;
    if (entry.subcategory.isNotEmpty())
        info << entry.subcategory << "  |  ";
    if (entry.key.isNotEmpty())
        info << "Key: " << entry.key << "  |  ";
    if (entry.duration > 0.0f)
        info << juce::String (entry.duration, 2) << "s";
    if (entry.bpm > 0.0f)
        info << "  |  " << juce::String (juce::roundToInt (entry.bpm)) << " BPM";
    infoLabel.setText (info, juce::dontSendNotification);
    tagsLabel.setText (entry.tags.joinIntoString (" | "), juce::dontSendNotification);

    loadFile (entry.absolutePath);

    for (auto* button : { &playButton, &stopButton })
        button->setEnabled (hasLoadedAudio());

    repaint();
}

void SamplePreviewPanel::unloadAudio()
{
    // The transport must let go first: it holds only a raw pointer, which the audio thread would
    // still follow after the reset.
    transport.setSource (nullptr);
    readerSource.reset();
    thumbnail.clear();
}

void SamplePreviewPanel::loadFile (const juce::String& path)
{
    // juce::File expects an absolute path, so anything else becomes the empty File, which does not
    // exist and takes the not-found branch.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // Name, waveform and Play always belong to one entry: a file that cannot be opened leaves
    // nothing of the previous one loaded.
    if (! file.existsAsFile())
    {
        unloadAudio();
        placeholder = "File not found: " + juce::File::createFileWithoutCheckingPath (path).getFileName();
        return;
    }

    // Attached once, at the first file that exists. The flag keeps later entries from adding the
    // callback again and tells the destructor whether there is one to remove.
    if (! playerAttached && deviceManager != nullptr)
    {
        player.setSource (&transport);
        deviceManager->addAudioCallback (&player);
        playerAttached = true;
    }

    // A file refused by notARegularFile and one in an unknown format both arrive as a null reader,
    // so the check below handles them alike.
    std::unique_ptr<juce::AudioFormatReader> reader (
        util::notARegularFile (file).isEmpty() ? formatManager.createReaderFor (file) : nullptr);
    if (reader == nullptr)
    {
        unloadAudio();
        placeholder = "Cannot play this file in the preview: " + file.getFileName();
        return;
    }

    placeholder = {};

    // Read now, because release() on the next line empties the pointer. The source is passed true
    // and so deletes the reader itself.
    const auto sampleRate = reader->sampleRate;
    auto next = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);

    // Reading and decoding run ahead on their own thread, never in the device callback.
    if (! readAheadThread.isThreadRunning())
        readAheadThread.startThread();

    // The order matters: readerSource still owns the old source while the transport switches over,
    // and the move afterwards deletes it. The buffer of 32768 samples is about 0.74 s at 44.1 kHz,
    // and the file's rate lets the transport resample to the device's.
    transport.setSource (next.get(), 32768, &readAheadThread, sampleRate);
    readerSource = std::move (next);
    // The thumbnail takes ownership of the input source, hence the bare new.
    thumbnail.setSource (new juce::FileInputSource (file));
}

void SamplePreviewPanel::startPlayback()
{
    if (readerSource == nullptr)
        return;

    // Play restarts from the beginning, even when the preview is already sounding.
    transport.setPosition (0.0);
    transport.start();
    startTimer (33);
}

void SamplePreviewPanel::stopPlayback()
{
    transport.stop();
    transport.setPosition (0.0);
    stopTimer();
    repaint();
}

void SamplePreviewPanel::buttonClicked (juce::Button* button)
{
    if (button == &playButton)
        startPlayback();
    else if (button == &stopButton)
        stopPlayback();
}

void SamplePreviewPanel::timerCallback()
{
    // The transport stops by itself at the end of the file; this rewinds it and ends the timer.
    if (! transport.isPlaying())
        stopPlayback();

    repaint();
}

void SamplePreviewPanel::resized()
{
    // The bottom 70 pixels are kept for the waveform drawn in paint. At 400 x 140, cw is 380, bw
    // 124, pw 58 and rows 60: both buttons are 54 x 56, the labels start at x 144 with width 246,
    // and their heights are 22, 18 and 16. Smaller sizes use up the rows from the bottom, so the
    // tags vanish first.
    const int w = juce::jmax (getWidth(), 0), h = juce::jmax (getHeight(), 0);
    const int cw = juce::jmax (w - 20, 0), bw = juce::jmin (cw, 124), pw = juce::jmin (bw, 58);
    const int rows = juce::jmax (h - juce::jmin (h, 70) - 10, 0), bh = juce::jmax (rows - 4, 0);

    playButton.setBounds (12, 7, pw - 4, bh);
    stopButton.setBounds (pw + 12, 7, juce::jmin (bw - pw, 58) - 4, bh);

    const int gap = juce::jmin (cw - bw, 10);
    const int x = bw + 10 + gap, labelW = cw - bw - gap;
    const int nh = juce::jmin (rows, 22), ih = juce::jmin (rows - nh, 18);
    nameLabel.setBounds (x, 5, labelW, nh);
    infoLabel.setBounds (x, 5 + nh, labelW, ih);
    tagsLabel.setBounds (x, 5 + nh + ih, labelW, juce::jmin (rows - nh - ih, 16));
}

void SamplePreviewPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int cw = juce::jmax (w - 20, 0), m = juce::jmin (h, 60);
    const juce::Rectangle<int> box (10, h - m + 5, cw, juce::jmax (m - 10, 0));

    g.fillAll (juce::Colour (0xff252526));
    g.setColour (juce::Colour (0xff34343a));
    g.drawLine (0.0f, 0.0f, (float) w, 0.0f, 1.0f);
    g.setColour (juce::Colour (0xff1a1a2e));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);

    // A cleared thumbnail has no channels, so after a failed load the placeholder is drawn
    // instead.
    if (hasEntry && thumbnail.getNumChannels() > 0)
    {
        g.setColour (juce::Colour (0xff3394d6));
        thumbnail.drawChannels (g, { 12, h - m + 7, juce::jmax (cw - 4, 0), juce::jmax (m - 14, 0) }, 0.0,
                                thumbnail.getTotalLength(), 1.0f);

        if (transport.isPlaying() && transport.getLengthInSeconds() > 0.0)
        {
            // Halfway through the file with cw 380 the line stands at 190 + 10 = 200.
            const int x = (int) (transport.getCurrentPosition() / transport.getLengthInSeconds() * cw) + 10;
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
            g.drawLine ((float) x, (float) (h - m + 5), (float) x, (float) (h - m + 5 + box.getHeight()), 2.0f);
        }
        return;
    }

    g.setColour (juce::Colour (0xffa6a6b2));
    g.setFont (juce::Font (11.0f));
    UI::PaintedText::draw (g, placeholder, box, juce::Justification::centred, true);
}
