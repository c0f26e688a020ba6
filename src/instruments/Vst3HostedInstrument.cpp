/*
 * Runs a hosted plug-in behind one lock and adds its output to the caller's buffer. prepareToPlay
 * settles the bus layout and sizes the scratch buffers, which must happen before processBlock
 * renders anything. processBlock cuts each request into chunks no longer than the prepared block
 * size, gathers the MIDI for each, lets the plug-in work in place on a private buffer and hands
 * the result to mixChunk. State transfer, reset and the notes-off block take the same lock and
 * wait for it, while real-time rendering gives up at once if it is held.
 */
#include "instruments/Vst3HostedInstrument.h"

#include "instruments/MidiWithinReserve.h"

#include <cmath>

namespace hxv
{
namespace
{
inline float safeSample (float value) noexcept
{
    // The finite test has to come first: jlimit only compares, and comparisons with a NaN are
    // false, so a NaN would pass straight through it.
    return std::isfinite (value) ? juce::jlimit (-4.0f, 4.0f, value) : 0.0f;
}


// Copies the events in from..to, with to excluded, and moves them back by shift. The source is
// ordered by position, so the first event at or past to ends the search. With from 512, to 1024
// and shift 512, an event at 700 lands at 188.
void addRange (juce::MidiBuffer& destination, const juce::MidiBuffer& source, int from, int to, int shift,
               int reserve) noexcept
{
    for (auto it = source.findNextSamplePosition (from); it != source.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= to)
            break;
        addMidiWithinReserve (destination, event.data, event.numBytes, event.samplePosition - shift, reserve);
    }
}
} // namespace

void Vst3HostedInstrument::addAllNotesOffBlock (juce::MidiBuffer& midi)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        // Controller 123 (all notes off) releases held notes but may leave their tails ringing;
        // 120 (all sound off) asks for silence at once.
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), 0);
    }
}

Vst3HostedInstrument::Vst3HostedInstrument (std::unique_ptr<juce::AudioPluginInstance> instance,
                                            const juce::String& id, const juce::String& displayName,
                                            const juce::String& format)
    : plugin (std::move (instance)), identifier (id), name (displayName), formatName (format)
{
    // Noted before the default is filled in, so that the plug-in's own description can still
    // replace "VST3" below, but never a format the caller gave.
    const bool formatGiven = formatName.isNotEmpty();

    if (! formatGiven)
        formatName = "VST3";

    if (plugin != nullptr)
    {
        const auto description = plugin->getPluginDescription();

        if (name.isEmpty())
            name = plugin->getName();
        if (name.isEmpty())
            name = description.name;
        if (! formatGiven && description.pluginFormatName.isNotEmpty())
            formatName = description.pluginFormatName;
    }

    // Reserved here so that the buffers have their storage before the first render call; the same
    // byte counts are the limits processBlock passes when it adds events.
    midiScratch.ensureSize (midiScratchBytes);
    notesOffMidi.ensureSize (notesOffMidiBytes);
    carriedMidi.ensureSize (midiScratchBytes);
}

Vst3HostedInstrument::~Vst3HostedInstrument()
{
    const juce::ScopedLock sl (lock);

    // Resources are released only after a successful prepare, so each prepareToPlay of the plug-in
    // is paired with one release.
    if (plugin != nullptr && prepared)
        plugin->releaseResources();

    plugin.reset();
}

// Needs a plug-in whose resources are released. Tries a stereo main output with the other outputs
// disabled, then a stereo main output with the others as they are, and otherwise leaves all buses
// enabled.
void Vst3HostedInstrument::configureBuses()
{
    plugin->enableAllBuses();

    if (plugin->getBusCount (false) <= 0)
        return;

    auto tryLayout = [this] (bool disableOtherOutputs)
    {
        auto layout = plugin->getBusesLayout();

        for (int i = 0; i < layout.outputBuses.size(); ++i)
            if (i == 0)
                layout.outputBuses.getReference (i) = juce::AudioChannelSet::stereo();
            else if (disableOtherOutputs)
                layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        // The order matters: the layout is applied only once its bus counts match and the plug-in
        // reports that it supports it.
        return layout.inputBuses.size() == plugin->getBusCount (true)
               && layout.outputBuses.size() == plugin->getBusCount (false) && plugin->checkBusesLayoutSupported (layout)
               && plugin->setBusesLayout (layout);
    };

    if (! tryLayout (true) && ! tryLayout (false))
        plugin->enableAllBuses();
}

void Vst3HostedInstrument::prepareToPlay (double newRate, int newBlockSize)
{
    const juce::ScopedLock sl (lock);

    sampleRate = newRate > 0.0 && std::isfinite (newRate) ? newRate : 44100.0;
    blockSize = juce::jmax (1, newBlockSize);

    if (plugin == nullptr)
    {
        prepared = false;
        return;
    }

    // A second prepare first releases the plug-in, because bus layouts may only change while it is
    // not prepared.
    if (prepared)
    {
        plugin->releaseResources();
        prepared = false;
    }

    configureBuses();
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->setNonRealtime (nonRealtime.load());
    plugin->prepareToPlay (sampleRate, blockSize);

    // Read after configureBuses, which may have changed the counts. The plug-in reads its input
    // from and writes its output to the same buffer, so that must hold the larger of the two, and
    // at least two channels: no inputs and six outputs give 6, a mono plug-in gives 2.
    const auto totalIn = juce::jmax (0, plugin->getTotalNumInputChannels());
    const auto totalOut = juce::jmax (0, plugin->getTotalNumOutputChannels());
    numChannels = juce::jmax (totalIn, totalOut, 2);
    outputChannelsToMix = totalOut;

    // Only the main output bus is mixed where its size is known: 16 outputs in eight stereo buses
    // give 2 here, and the other 14 are rendered but not heard.
    if (plugin->getBusCount (false) > 0)
        if (const auto k = plugin->getChannelCountOfBus (false, 0); k > 0 && k <= numChannels)
            outputChannelsToMix = k;

    firstOutputChannel = 0;

    if (channelBuffer.getNumChannels() != numChannels || channelBuffer.getNumSamples() != blockSize)
        channelBuffer.setSize (numChannels, blockSize);

    const auto notesOffLength = juce::jmin (blockSize, 32);
    if (notesOffBuffer.getNumChannels() != numChannels || notesOffBuffer.getNumSamples() != notesOffLength)
        notesOffBuffer.setSize (numChannels, notesOffLength);

    midiScratch.ensureSize (midiScratchBytes);
    notesOffMidi.ensureSize (notesOffMidiBytes);
    midiScratch.clear();
    notesOffMidi.clear();
    prepared = true;
}

void Vst3HostedInstrument::reset()
{
    const juce::ScopedLock sl (lock);

    if (plugin != nullptr)
        plugin->reset();

    channelBuffer.clear();
}

void Vst3HostedInstrument::setNonRealtime (bool isNonRealtime)
{
    // Stored before waiting for the lock, so a processBlock that starts meanwhile already follows
    // the new mode.
    nonRealtime = isNonRealtime;
    const juce::ScopedLock sl (lock);

    if (plugin != nullptr)
        plugin->setNonRealtime (isNonRealtime);
}

// Adds to the buffer and never clears it, so the caller's existing audio stays underneath. A range
// outside the buffer is ignored as a whole.
void Vst3HostedInstrument::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample,
                                         int numSamples)
{
    const juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 1 || numSamples <= 0 || startSample < 0
        || startSample + numSamples > buffer.getNumSamples())
        return;

    // Offline rendering waits for the lock, since a skipped block would leave a gap in the result;
    // real-time rendering must not wait.
    const bool waits = nonRealtime.load();

    if (waits)
        lock.enter();
    else if (! lock.tryEnter())
    {
        // Silent, but the events arrive with the next rendered block, so no note-off is lost.
        for (auto it = midi.findNextSamplePosition (startSample); it != midi.cend(); ++it)
        {
            const auto event = *it;
            if (event.samplePosition >= startSample + numSamples)
                break;
            addMidiWithinReserve (carriedMidi, event.data, event.numBytes, 0, midiScratchBytes);
        }
        return;
    }

    // Takes over a lock that is already held, by either route above, and releases it on every
    // return below. It stands after the busy branch, which returns without owning the lock.
    struct ExitOnReturn
    {
        juce::CriticalSection& section;
        ~ExitOnReturn() { section.exit(); }
    } exitOnReturn { lock };

    if (plugin == nullptr || ! prepared || channelBuffer.getNumChannels() < 1 || channelBuffer.getNumSamples() < 1)
        return;

    // Read and cleared in one step, and only after the checks above, so a request made before the
    // plug-in is ready stays pending until a block really renders.
    const bool allNotesOff = pendingAllNotesOff.exchange (false);

    for (int done = 0; done < numSamples;)
    {
        // The plug-in was promised at most blockSize samples: with 512 prepared, a request for
        // 1200 runs as 512, 512 and 176.
        const auto n = juce::jmin (blockSize, numSamples - done);

        // The buffer is also the plug-in's input, so without this the previous chunk's output
        // would be fed back into it.
        for (int c = 0; c < channelBuffer.getNumChannels(); ++c)
            channelBuffer.clear (c, 0, n);

        midiScratch.clear();

        // Leftover events and the notes-off messages belong to the start of the request, so only
        // the first chunk gets them. They are added ahead of the block's own events, so the
        // notes-off messages are meant for older notes, not for those this block starts.
        if (done == 0)
        {
            for (const auto event : carriedMidi)
                addMidiWithinReserve (midiScratch, event.data, event.numBytes, 0, midiScratchBytes);
            carriedMidi.clear();

            if (allNotesOff)
                for (int channel = 1; channel <= 16; ++channel)
                    for (const int controller : { 123, 120 })
                    {
                        const auto message = juce::MidiMessage::controllerEvent (channel, controller, 0);
                        addMidiWithinReserve (midiScratch, message.getRawData(), message.getRawDataSize(), 0,
                                          midiScratchBytes);
                    }
        }

        addRange (midiScratch, midi, startSample + done, startSample + done + n, startSample + done, midiScratchBytes);

        // Shortening keeps the allocation, so the plug-in sees exactly n samples without a copy.
        channelBuffer.setSize (numChannels, n, true, false, true);
        plugin->processBlock (channelBuffer, midiScratch);
        // Back to full length with the content kept: mixChunk still finds the n samples, and the
        // next pass can clear up to blockSize.
        channelBuffer.setSize (numChannels, blockSize, true, false, true);

        mixChunk (buffer, startSample + done, n);
        done += n;
    }
}

void Vst3HostedInstrument::mixChunk (juce::AudioBuffer<float>& destination, int start, int n) const noexcept
{
    const auto c = juce::jmin (numChannels - firstOutputChannel, outputChannelsToMix);
    const auto outs = destination.getNumChannels();

    if (c <= 0 || outs <= 0)
        return;

    auto source = [this] (int channel) { return channelBuffer.getReadPointer (firstOutputChannel + channel); };
    float* left = destination.getWritePointer (0, start);
    float* right = outs >= 2 ? destination.getWritePointer (1, start) : nullptr;

    for (int i = 0; i < n; ++i)
    {
        float l, r;

        // A mono plug-in feeds both sides equally.
        if (c == 1)
        {
            l = r = safeSample (source (0)[i]);
        }
        else if (c == 2)
        {
            l = safeSample (source (0)[i]);
            r = safeSample (source (1)[i]);
        }
        else
        {
            // With more than two channels, even ones go left and odd ones right, each side
            // averaged so that it gets no louder with more channels: five channels give (0 + 2 +
            // 4) / 3 and (1 + 3) / 2.
            float even = 0.0f, odd = 0.0f;
            for (int ch = 0; ch < c; ++ch)
                (ch % 2 == 0 ? even : odd) += safeSample (source (ch)[i]);
            l = safeSample (even / (float) ((c + 1) / 2));
            r = safeSample (odd / (float) (c / 2));
        }

        if (right != nullptr)
        {
            left[i] += l;
            right[i] += r;
        }
        else
        {
            left[i] += (l + r) * 0.5f;
        }
    }
}

juce::String Vst3HostedInstrument::getStateBase64()
{
    const juce::ScopedLock sl (lock);

    if (plugin == nullptr)
        return {};

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state.isEmpty() ? juce::String() : juce::Base64::toBase64 (state.getData(), state.getSize());
}

// Returns false, with the plug-in untouched, for blank text, bad Base64 or no plug-in. True means
// only that the data was handed over, as the plug-in reports no result.
bool Vst3HostedInstrument::setStateBase64 (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    // Decoded before the lock is taken, so rendering is kept out only while the plug-in itself
    // restores its state.
    juce::MemoryOutputStream decoded (256);
    if (! juce::Base64::convertFromBase64 (decoded, trimmed) || decoded.getDataSize() == 0)
        return false;

    const juce::ScopedLock sl (lock);

    if (plugin == nullptr)
        return false;

    plugin->setStateInformation (decoded.getData(), (int) decoded.getDataSize());
    return true;
}

bool Vst3HostedInstrument::hasEditor()
{
    const juce::ScopedLock sl (lock);
    return plugin != nullptr && plugin->hasEditor();
}

void Vst3HostedInstrument::sendAllNotesOff()
{
    const juce::ScopedLock sl (lock);

    // Renders up to 32 samples just to deliver the messages; the sound they produce is discarded.
    if (plugin != nullptr && prepared && notesOffBuffer.getNumChannels() > 0 && notesOffBuffer.getNumSamples() > 0)
    {
        notesOffBuffer.clear();
        notesOffMidi.clear();
        addAllNotesOffBlock (notesOffMidi);
        plugin->processBlock (notesOffBuffer, notesOffMidi);
        return;
    }

    // Without a prepared plug-in the request is left for processBlock to deliver.
    pendingAllNotesOff = true;
}
} // namespace hxv
