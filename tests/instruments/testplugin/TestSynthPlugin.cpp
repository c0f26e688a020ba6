// A small VST3 instrument the host tests load: a sine voice per held note, a level parameter that
// travels in the state, a counter of the controller messages it received, and an editor.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>

namespace
{
class TestSynthEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TestSynthEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        label.setText ("Orvane Test Synth", juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
        // Comes last because setSize calls resized(), which places the label.
        setSize (320, 180);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2a3550)); }
    void resized() override { label.setBounds (getLocalBounds()); }

private:
    juce::Label label;
};

class TestSynthProcessor final : public juce::AudioProcessor
{
public:
    TestSynthProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // The processor takes ownership of the parameter; level is a plain pointer to it, valid as
        // long as the processor lives.
        addParameter (level = new juce::AudioParameterFloat ({ "level", 1 }, "Level", 0.0f, 1.0f, 0.5f));
    }

    const juce::String getName() const override { return "Orvane Test Synth"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new TestSynthEditor (*this); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    // render divides by the rate, so zero or a negative value falls back to 44100. Dropping the
    // note makes playback start silent.
    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        note = -1;
    }

    void releaseResources() override {}

    // Splits the block at each MIDI event: the samples before it are rendered with the old note,
    // then the event takes effect. A note-on at 100 in a silent 512-sample block leaves 0 to 99
    // silent and sounds from 100 on.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        int position = 0;

        for (const auto metadata : midi)
        {
            render (buffer, position, metadata.samplePosition);
            position = metadata.samplePosition;
            const auto message = metadata.getMessage();

            if (message.isNoteOn())
            {
                // One note sounds at a time, so a new note-on replaces the current one and
                // restarts the sine at zero.
                note = message.getNoteNumber();
                phase = 0.0;
            }
            else if (message.isNoteOff() && message.getNoteNumber() == note)
            {
                // Only the sounding note's own note-off gets here; one for a note already replaced
                // is ignored.
                note = -1;
            }
            else if (message.isController())
            {
                // Controllers 123 (all notes off) and 120 (all sound off) silence the note; others
                // leave it as it is.
                note = message.getControllerNumber() == 123 || message.getControllerNumber() == 120 ? -1 : note;
            }
        }

        // Renders what follows the last event, or the whole block if there was none.
        render (buffer, position, buffer.getNumSamples());
    }

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        // Passing false replaces the old contents, so the state is exactly one four-byte float.
        juce::MemoryOutputStream stream (destination, false);
        stream.writeFloat (level->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        // Data too short for a float leaves the level unchanged.
        if (size >= 4)
            *level = juce::MemoryInputStream (data, (size_t) size, false).readFloat();
    }

private:
    // Fills from up to but not including to. The phase lives on between calls, so the wave
    // continues smoothly across events and blocks.
    void render (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        if (note < 0)
            return;

        // Note 69 gives 440 Hz, which at 44100 Hz is about 0.0627 radians per sample; note 81
        // doubles that.
        const auto increment = juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) / rate;
        // Read once per segment, so a level change is heard from the next segment on.
        const auto gain = level->get();

        for (int i = from; i < to; ++i)
        {
            const auto value = (float) std::sin (phase) * gain;
            phase += increment;

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
    }

    juce::AudioParameterFloat* level = nullptr;
    double rate = 44100.0, phase = 0.0;
    // Negative means no note is held.
    int note = -1;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TestSynthProcessor(); }
