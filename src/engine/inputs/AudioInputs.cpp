/*
 * Chooses and opens the device that records, either as input channels on the engine's main device
 * or as a separate capture beside it, and goes back to stereo output when neither works.
 * enableAudioInput walks through the options in order, while setIndependentInputDevice goes
 * straight to one capture device. The mainDevice functions stop an ASIO capture with the main
 * device and hand back the id to restart. The notice, the ids and the cooldowns share
 * inputTextLock, which is not held while a device is opened, probed or started; the levels are
 * atomics read without it.
 */
#include "engine/inputs/AudioInputs.h"

#include "engine/inputs/InputProbe.h"

namespace hxv
{
namespace
{
constexpr int maxInputChannels = 16;
constexpr double fallbackCaptureRate = 48000.0;

using Setup = juce::AudioDeviceManager::AudioDeviceSetup;

/** The output device's last "(...)" part names its hardware; an input ending with the same
    part sits on the same interface. */
bool inputNameMatches (const juce::String& outputDeviceName, const juce::String& candidate)
{
    // "Speakers (USB Audio)" yields "(USB Audio)", which matches "Microphone (usb audio)" because
    // both sides are lowercased.
    const int open = outputDeviceName.lastIndexOfChar ('(');
    if (open < 0)
        return false;

    const auto piece = outputDeviceName.substring (open).trim();
    // The length includes the brackets, so "(A)" with 3 characters is refused and "(AB)" with 4 is
    // accepted.
    if (piece.length() < 4)
        return false;

    return candidate.toLowerCase().endsWith (piece.toLowerCase());
}

void addInputCandidate (juce::StringArray& candidates, const juce::String& name, const juce::StringArray& inputNames)
{
    // A name already in the list keeps its earlier place, so the order of the calls sets the order
    // of the attempts.
    if (name.isNotEmpty() && inputNames.contains (name) && !candidates.contains (name))
        candidates.add (name);
}

/** Start errors of a capture device that is no longer there, as opposed to one that failed. */
bool saysDeviceIsGone (const juce::String& error)
{
    // The decision rests on the wording of the error. Text without one of these phrases counts as
    // a failure of a present device, and enableAudioInput then stops instead of trying other
    // inputs.
    const auto lower = error.toLowerCase();
    for (auto* word : { "not found", "disconnected", "could not activate", "could not initialize", "no active" })
        if (lower.contains (word))
            return true;

    return false;
}

/** Hands-free endpoints would drop a Bluetooth output to 16 kHz; onboard ASIO wrappers of the
    same chip as the output never give a second input. */
bool skipSeparateEntry (const CaptureDeviceInfo& entry)
{
    return entry.isBluetooth || (entry.isAsio && entry.name.toLowerCase().contains ("realtek"));
}

juce::String idOrName (const CaptureDeviceInfo& entry) { return entry.id.isNotEmpty() ? entry.id : entry.name; }

/** Names of the output device that a capture list should leave out: the name, the part in its
    last brackets without a "N-" prefix, and that part's first word. */
juce::StringArray outputNameHints (const juce::String& deviceName)
{
    // "Speakers (2- Studio Box)" gives three hints: the whole name, "Studio Box" and "Studio".
    juce::StringArray hints;
    const auto name = deviceName.trim();
    if (name.isEmpty())
        return hints;

    hints.add (name);

    const int open = name.lastIndexOfChar ('(');
    const int close = name.lastIndexOfChar (')');
    // Needs both brackets in order with at least two characters between them; otherwise the whole
    // name is the only hint.
    if (open < 0 || close <= open + 2)
        return hints;

    auto inside = name.substring (open + 1, close).trim();
    const int dash = inside.indexOfChar ('-');
    // Only one to three digits before the dash count as a prefix: "2- Studio Box" loses it, while
    // "USB-C Dock" stays whole because "USB" is not a number.
    if (dash >= 1 && dash <= 3 && inside.substring (0, dash).containsOnly ("0123456789"))
        inside = inside.substring (dash + 1).trim();

    if (inside.isNotEmpty())
        hints.addIfNotAlreadyThere (inside);

    if (inside.isNotEmpty() && !inside.startsWithChar (' '))
    {
        const int space = inside.indexOfChar (' ');
        const auto firstWord = (space < 0 ? inside : inside.substring (0, space)).trim();
        // First words of up to three characters, such as "USB", are left out, being too general to
        // point to one device.
        if (firstWord.length() > 3)
            hints.addIfNotAlreadyThere (firstWord);
    }

    return hints;
}

void ensureStereoOutputs (Setup& setup)
{
    // A channel choice already made is left alone. The default flag has to go off as well, or JUCE
    // would replace the mask with its own default channels.
    if (setup.outputChannels.isZero())
    {
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.setRange (0, 2, true);
    }
}

int activeInputs (juce::AudioIODevice* device)
{
    // Null counts as no inputs, so callers can pass the current device unchecked, and a result
    // above zero also proves that the pointer is not null.
    return device != nullptr ? device->getActiveInputChannels().countNumberOfSetBits() : 0;
}

int activeOutputs (juce::AudioIODevice* device)
{
    return device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : 0;
}
} // namespace

//==============================================================================
void AudioInputs::setInputNotice (const juce::String& text)
{
    // Empty text removes the notice, after which getInputStatusText shows the separate capture's
    // last error instead.
    const juce::ScopedLock sl (inputTextLock);
    inputNotice = text;
}

juce::String AudioInputs::getSeparateInputDeviceId() const
{
    // Returns a copy made under the lock, so a caller can later compare it with an id that has
    // changed meanwhile.
    const juce::ScopedLock sl (inputTextLock);
    return separateInputDeviceId;
}

void AudioInputs::clearInputDeviceCooldowns()
{
    const juce::ScopedLock sl (inputTextLock);
    failedInputDevices.clear();
}

bool AudioInputs::isSeparateInputActive() const { return separateInput.isActive(); }

bool AudioInputs::isSeparateInputAsio() const { return separateInput.isActive() && separateInput.isAsio(); }

int AudioInputs::getInputChannelCount() const
{
    // An active separate capture takes precedence over the main device here, as in the rate, name
    // and level getters.
    if (separateInput.isActive())
        return separateInput.getNumChannels();

    return deviceManager() != nullptr ? activeInputs (deviceManager()->getCurrentAudioDevice()) : 0;
}

double AudioInputs::getInputSampleRate() const
{
    if (separateInput.isActive())
        return separateInput.getSampleRate();

    auto* device = deviceManager() != nullptr ? deviceManager()->getCurrentAudioDevice() : nullptr;
    // The count is zero for a null device, so the pointer is used only when one is open.
    return activeInputs (device) > 0 ? device->getCurrentSampleRate() : 0.0;
}

juce::String AudioInputs::getInputDeviceName() const
{
    if (separateInput.isActive())
        return separateInput.getDeviceName();

    auto* device = deviceManager() != nullptr ? deviceManager()->getCurrentAudioDevice() : nullptr;
    if (activeInputs (device) == 0)
        return {};

    const auto name = deviceManager()->getAudioDeviceSetup().inputDeviceName;
    return name.isNotEmpty() ? name : device->getName();
}

std::vector<CaptureDeviceInfo> AudioInputs::listSeparateInputDevices()
{
    // With no device open the name stays empty, and outputNameHints then gives no names to leave
    // out.
    juce::String deviceName;
    if (deviceManager() != nullptr)
        if (auto* device = deviceManager()->getCurrentAudioDevice())
            deviceName = device->getName();

    return separateInput.enumerateDevices (outputNameHints (deviceName));
}

//==============================================================================
juce::String AudioInputs::openMainDeviceWithInputs (Setup setup, const juce::String& inputDeviceName, int count,
                                                    bool useDeviceDefaults)
{
    // The setup comes by value, so a caller can retry with its own unchanged copy and another
    // channel count. Channels are opened from 0 upwards: a count of 2 sets bits 0 and 1.
    setup.inputDeviceName = inputDeviceName;
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setRange (0, juce::jlimit (1, maxInputChannels, count), true);
    setup.useDefaultOutputChannels = false;
    if (setup.outputChannels.isZero())
        setup.outputChannels.setRange (0, 2, true);

    if (useDeviceDefaults)
    {
        // Zero asks JUCE for the device's own default rate and block size, for a device that
        // refuses the current ones.
        setup.sampleRate = 0.0;
        setup.bufferSize = 0;
    }

    const auto error = deviceManager()->setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        return error;

    auto* device = deviceManager()->getCurrentAudioDevice();
    // An empty error does not prove that both directions run, so the channels really opened are
    // counted. Without this check a device open for one direction only would pass as a success.
    if (activeInputs (device) < 1 || activeOutputs (device) < 1)
        return "Audio device opened without active input and output channels";

    return {};
}

juce::String AudioInputs::revertToStereoOutput (Setup setup, const juce::String& reason, bool storeNotice)
{
    // The result is never empty, so callers can return it directly as their failure. They pass
    // storeNotice as false while further attempts follow, which keeps a passing error from the
    // user.
    setup.inputDeviceName.clear();
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    ensureStereoOutputs (setup);

    // Playback must go on whatever the input did; the reopen's own error adds nothing here.
    deviceManager()->setAudioDeviceSetup (setup, true);
    engine.readInputDeviceFigures();

    const auto text = "Could not open audio input (" + reason + "). Reverted to stereo output.";
    if (storeNotice)
        setInputNotice (text);

    return text;
}

juce::String AudioInputs::startSeparateCapture (const juce::String& deviceId)
{
    // Unlike setIndependentInputDevice, this neither stores the id as the user's choice nor closes
    // the main device's inputs. Both places that call it have run revertToStereoOutput first.
    const auto error = separateInput.start (deviceId);
    if (error.isNotEmpty())
        return error;

    const double rate = engine.getInputDeviceRate();
    // The latency is asked for in samples at the engine's rate; when that rate is not known yet
    // (0), 48000 stands in for it.
    engine.setDeviceInputLatency (juce::jmax (0, separateInput.getLatencySamples (rate > 0.0 ? rate : fallbackCaptureRate)));
    setInputNotice ({});
    engine.inputDeviceChanged();
    return {};
}

juce::String AudioInputs::setIndependentInputDevice (const juce::String& deviceIdToUse)
{
    const auto id = deviceIdToUse.trim();

    if (id.isEmpty())
    {
        // Turning the capture off also clears its last error, the notice and the pending restore,
        // so neither an old message nor an old device comes back.
        separateInput.stop();
        separateInput.clearLastError();
        {
            const juce::ScopedLock sl (inputTextLock);
            separateInputDeviceId.clear();
            pendingSeparateInputRestore.clear();
            inputNotice.clear();
        }
        engine.inputDeviceChanged();
        return {};
    }

    separateInput.stop();
    {
        const juce::ScopedLock sl (inputTextLock);
        // The id is stored before the start and stays even if the start fails;
        // trySeparateInputDevice relies on this function having replaced it and puts the former
        // one back. Clearing the pending id keeps mainDeviceChanged from restoring an older device
        // over this choice.
        separateInputDeviceId = id;
        pendingSeparateInputRestore.clear();
    }

    // Two devices must not compete for the same input: the main device goes output-only.
    if (deviceManager() != nullptr)
    {
        auto* device = deviceManager()->getCurrentAudioDevice();
        if (activeInputs (device) > 0)
        {
            auto setup = deviceManager()->getAudioDeviceSetup();
            // An ASIO driver serves both directions under one name, so its name stays and only its
            // input channels are closed.
            if (!device->getTypeName().equalsIgnoreCase ("ASIO"))
                setup.inputDeviceName.clear();

            setup.inputChannels.clear();
            setup.useDefaultInputChannels = false;
            ensureStereoOutputs (setup);

            // The reopen can run the device callbacks before it returns. The flag keeps
            // mainDeviceStarting from erasing the id stored above and mainDeviceStopped from
            // treating this as an ordinary stop.
            reopeningForSeparateInput.store (true);
            deviceManager()->setAudioDeviceSetup (setup, true);
            reopeningForSeparateInput.store (false);
        }
    }

    const auto error = separateInput.start (id);
    // Also runs on success, where the empty error clears an earlier notice.
    setInputNotice (error);

    if (error.isEmpty())
    {
        const double rate = engine.getInputDeviceRate();
        engine.setDeviceInputLatency (
            juce::jmax (0, separateInput.getLatencySamples (rate > 0.0 ? rate : fallbackCaptureRate)));
    }

    // Sent after a failed start too, since the main device may have lost its inputs by then.
    engine.inputDeviceChanged();
    return error;
}

juce::String AudioInputs::trySeparateInputDevice (const juce::String& deviceId)
{
    // Has to be read before the call below, which overwrites the stored id. Only the id is put
    // back on failure, not a capture that was stopped on the way.
    const auto remembered = getSeparateInputDeviceId();
    const auto error = setIndependentInputDevice (deviceId);

    if (error.isNotEmpty())
    {
        const juce::ScopedLock sl (inputTextLock);
        separateInputDeviceId = remembered;
    }

    return error;
}

/** Tries the separate capture list in order and returns empty on the first success; each
    failure replaces lastError. */
juce::String AudioInputs::trySeparateDevices (bool registryOnly, juce::String& lastError)
{
    for (const auto& entry : listSeparateInputDevices())
    {
        if (skipSeparateEntry (entry) || (registryOnly && !entry.isAsio))
            continue;

        const auto error = trySeparateInputDevice (idOrName (entry));
        if (error.isEmpty())
            return {};

        lastError = error;
    }

    // If no entry was tried, lastError still holds what the caller passed in, so the ASIO branch
    // of enableAudioInput keeps its own open error.
    return lastError.isNotEmpty() ? lastError : juce::String ("No separate input device");
}

//==============================================================================
juce::String AudioInputs::enableAudioInput (int numInputChannels, bool clearCooldowns)
{
    // The order is: a running capture, the chosen capture device, inputs already open, then new
    // inputs on the main device, and separate captures as the fallback. The first success returns
    // empty.
    const int n = juce::jlimit (1, maxInputChannels, numInputChannels);

    if (clearCooldowns)
        clearInputDeviceCooldowns();

    if (separateInput.isRunning())
    {
        setInputNotice ({});
        return {};
    }

    const auto chosenId = getSeparateInputDeviceId();
    if (chosenId.isNotEmpty())
    {
        const auto result = setIndependentInputDevice (chosenId);
        if (result.isEmpty())
            return {};

        // Only a device that has gone lets the search move on to other inputs. Any other error is
        // returned with the id kept, so the next call tries the same device again.
        if (!saysDeviceIsGone (result))
            return result;

        const juce::ScopedLock sl (inputTextLock);
        // The id is compared again under the lock, so that a choice made since it was read is not
        // erased.
        if (separateInputDeviceId == chosenId)
            separateInputDeviceId.clear();
    }

    if (deviceManager() == nullptr)
    {
        const juce::String notice ("Audio device manager is unavailable.");
        setInputNotice (notice);
        return notice;
    }

    if (auto* device = deviceManager()->getCurrentAudioDevice())
    {
        // Enough inputs are already open, so only the latencies are refreshed and playback is not
        // interrupted by a reopen.
        if (activeInputs (device) >= n && activeOutputs (device) >= 1)
        {
            engine.setDeviceLatencies (juce::jmax (0, device->getInputLatencyInSamples()),
                                       juce::jmax (0, device->getOutputLatencyInSamples()));
            setInputNotice ({});
            return {};
        }
    }

    // Taken once, before the main device is opened for input. The later opens and reverts work on
    // copies of it, so changes from a failed attempt do not carry over to the next.
    const auto setup = deviceManager()->getAudioDeviceSetup();

    // Opening a Bluetooth headset's microphone switches it to 16 kHz hands-free audio.
    if (isBluetoothHandsFreeName (setup.outputDeviceName))
    {
        juce::String ignored;
        if (trySeparateDevices (false, ignored).isEmpty())
            return {};

        const juce::String notice ("Bluetooth output kept at stereo A2DP (avoiding 16 kHz HFP). Connect or select a "
                                   "wired/USB microphone in Audio Settings.");
        setInputNotice (notice);
        return notice;
    }

    auto* type = deviceManager()->getCurrentDeviceTypeObject();
    if (type == nullptr)
        return revertToStereoOutput (setup, "No audio driver type available", true);

    if (type->getTypeName().equalsIgnoreCase ("ASIO"))
    {
        auto* device = deviceManager()->getCurrentAudioDevice();
        auto driverName = setup.outputDeviceName;
        if (driverName.isEmpty() && device != nullptr)
            driverName = device->getName();

        const int k = device != nullptr ? device->getInputChannelNames().size() : 0;
        // Asks for all the driver's inputs within n to 16: with n = 1, 8 inputs give 8 and 32 give
        // 16. When the count is unknown, at least 2 are requested.
        const int c = k <= 0 ? juce::jmax (n, 2) : juce::jlimit (n, maxInputChannels, k);

        juce::String error;
        if (driverName.isEmpty())
        {
            error = "No ASIO device selected";
        }
        else
        {
            // The output's driver name is used for the input as well. If the wide request fails, a
            // second attempt asks for just the n channels needed.
            error = openMainDeviceWithInputs (setup, driverName, c, false);
            if (error.isNotEmpty() && c != n)
                error = openMainDeviceWithInputs (setup, driverName, n, false);
        }

        if (error.isEmpty() && activeInputs (deviceManager()->getCurrentAudioDevice()) > 0)
        {
            engine.readInputDeviceFigures();
            setInputNotice ({});
            return {};
        }

        // The open error goes in and is replaced by each failing capture, so the revert below
        // reports the latest one.
        if (trySeparateDevices (false, error).isEmpty())
            return {};

        return revertToStereoOutput (setup, error.isNotEmpty() ? error : juce::String ("ASIO input unavailable"), true);
    }

    // JUCE requires a scan before the device names are read, and the scan also picks up devices
    // plugged in since the last one.
    type->scanForDevices();
    const auto inputNames = type->getDeviceNames (true);

    if (inputNames.isEmpty())
    {
        juce::String ignored;
        if (trySeparateDevices (false, ignored).isEmpty())
            return {};

        return revertToStereoOutput (setup, "No microphone or line-in device detected", true);
    }

    // Order of preference: inputs on the output's own hardware, the input in the current setup,
    // the system default, then the first in the list.
    juce::StringArray candidates;
    for (const auto& name : inputNames)
        if (inputNameMatches (setup.outputDeviceName, name))
            addInputCandidate (candidates, name, inputNames);

    addInputCandidate (candidates, setup.inputDeviceName, inputNames);
    const int defaultIndex = type->getDefaultDeviceIndex (true);
    // The type may report no default, such as -1, so the index is checked before use.
    if (juce::isPositiveAndBelow (defaultIndex, inputNames.size()))
        addInputCandidate (candidates, inputNames[defaultIndex], inputNames);
    addInputCandidate (candidates, inputNames[0], inputNames);

    juce::String lastError;
    bool opened = false;

    for (const auto& candidate : candidates)
    {
        {
            const juce::ScopedLock sl (inputTextLock);
            // The lock covers only this lookup; holding it through the probe would block threads
            // that read the status text.
            if (auto cooling = failedInputDevices.checkCooldown (candidate, juce::Time::currentTimeMillis()))
            {
                lastError = *cooling;
                continue;
            }
        }

        // A candidate that fails the probe does not reach the main device, so playback is not
        // reopened for it, and it is put on cooldown with its error.
        const auto probeError = probeInputDevice (*type, candidate);
        if (probeError.isNotEmpty())
        {
            const juce::ScopedLock sl (inputTextLock);
            failedInputDevices.recordFailure (candidate, juce::Time::currentTimeMillis(), probeError);
            lastError = probeError;
            continue;
        }

        {
            const juce::ScopedLock sl (inputTextLock);
            // A passed probe wipes the earlier failure. A failed open further down is not
            // recorded, so the candidate remains available to the separate capture loop after this
            // one.
            failedInputDevices.forget (candidate);
        }

        const bool sameHardware = inputNameMatches (setup.outputDeviceName, candidate);
        // Stereo is tried first even for one channel: n = 1 asks for 2 and then 1, while n = 2
        // asks only once.
        const int c = juce::jmax (n, 2);
        lastError = openMainDeviceWithInputs (setup, candidate, c, false);
        if (lastError.isNotEmpty() && n < c)
            lastError = openMainDeviceWithInputs (setup, candidate, n, false);

        if (lastError.isNotEmpty())
        {
            // On the output's own hardware one more attempt uses the device's default rate and
            // block size. Other hardware gets a separate capture with its own stream instead.
            if (sameHardware)
            {
                lastError = openMainDeviceWithInputs (setup, candidate, c, true);
                if (lastError.isNotEmpty())
                    continue;
            }
            else
            {
                // Output is restored before the capture starts, because the failed open may have
                // left the main device closed. The notice is held back since the capture may still
                // succeed.
                revertToStereoOutput (setup, lastError, false);
                const auto startError = startSeparateCapture (candidate);
                if (startError.isNotEmpty())
                {
                    lastError = startError;
                    continue;
                }

                return {};
            }
        }

        opened = true;
        break;
    }

    if (opened && deviceManager()->getCurrentAudioDevice() != nullptr)
    {
        engine.readInputDeviceFigures();
        // An old capture error would otherwise show up in getInputStatusText once the notice is
        // empty.
        separateInput.clearLastError();
        setInputNotice ({});
        return {};
    }

    const juce::String duplexFailed ("Input device could not start in duplex mode");
    // Brings playback back before the remaining attempts, which no longer need inputs on the main
    // device.
    revertToStereoOutput (setup, lastError.isNotEmpty() ? lastError : duplexFailed, false);

    for (const auto& candidate : candidates)
    {
        {
            const juce::ScopedLock sl (inputTextLock);
            // Candidates that failed the probe a moment ago are still cooling down and are passed
            // over here.
            if (failedInputDevices.isCoolingDown (candidate, juce::Time::currentTimeMillis()))
                continue;
        }

        const auto startError = startSeparateCapture (candidate);
        if (startError.isEmpty())
            return {};

        lastError = startError;
    }

    // The last resort is the ASIO entries of the capture list. Going through
    // trySeparateInputDevice makes the one that starts the stored choice, while a failure leaves
    // the former id in place.
    for (const auto& entry : listSeparateInputDevices())
    {
        if (!entry.isAsio || skipSeparateEntry (entry))
            continue;

        const auto error = trySeparateInputDevice (idOrName (entry));
        if (error.isEmpty())
            return {};

        lastError = error;
    }

    // The attempts above may have reopened the main device or changed the notice, so output is set
    // up once more and the final reason is stored.
    return revertToStereoOutput (setup, lastError.isNotEmpty() ? lastError : duplexFailed, true);
}
juce::String AudioInputs::getInputStatusText() const
{
    const juce::ScopedLock sl (inputTextLock);
    return inputNotice.isNotEmpty() ? inputNotice : separateInput.getLastError();
}

//==============================================================================
void AudioInputs::mainDeviceStarting (bool asioWithoutInputs)
{
    // Only an ASIO driver without inputs can take back a capture it stopped. The engine's own
    // reopen for a separate capture keeps the id it has just been given.
    if (! asioWithoutInputs && ! reopeningForSeparateInput.load())
    {
        const juce::ScopedLock sl (inputTextLock);
        pendingSeparateInputRestore.clear();
        // The chosen id goes as well, so a later enableAudioInput will not return to that device
        // by itself.
        separateInputDeviceId.clear();
    }
}

void AudioInputs::mainDeviceStopped (bool shuttingDown)
{
    // One ASIO stream at a time: an ASIO capture stops with the main device and the change
    // callback restores it.
    if (shuttingDown || reopeningForSeparateInput.load() || ! separateInput.isActive() || ! separateInput.isAsio())
        return;

    {
        const juce::ScopedLock sl (inputTextLock);
        // The running capture's own id comes first, because startSeparateCapture can start a
        // device without storing it in separateInputDeviceId.
        const auto id = separateInput.getDeviceId();
        pendingSeparateInputRestore = id.isNotEmpty() ? id : separateInputDeviceId;
    }
    separateInput.stop();
}

juce::String AudioInputs::mainDeviceChanged (juce::AudioIODevice& device, bool asio, bool hasInputs, bool shuttingDown)
{
    juce::String restoreId;

    // Inputs on the main device win over a separate capture, which is stopped and forgotten so
    // that only one source records.
    if (hasInputs && separateInput.isRunning())
    {
        separateInput.stop();
        const juce::ScopedLock sl (inputTextLock);
        separateInputDeviceId.clear();
        pendingSeparateInputRestore.clear();
    }

    {
        const juce::ScopedLock sl (inputTextLock);
        if (pendingSeparateInputRestore.isNotEmpty())
        {
            // The capture returns only beside an ASIO device without inputs and outside shutdown;
            // otherwise the choice is dropped. The pending id is cleared in both cases, so a
            // restore is handed out once.
            if (asio && ! hasInputs && ! shuttingDown)
                restoreId = pendingSeparateInputRestore;
            else
                separateInputDeviceId.clear();

            pendingSeparateInputRestore.clear();
        }
    }

    if (separateInput.isActive())
    {
        // The input latency follows whichever source records: the separate capture while it is
        // active, else the main device.
        const auto rate = engine.getInputDeviceRate();
        engine.setDeviceInputLatency (juce::jmax (0, separateInput.getLatencySamples (rate > 0.0 ? rate : fallbackCaptureRate)));
    }
    else
    {
        engine.setDeviceInputLatency (juce::jmax (0, device.getInputLatencyInSamples()));
    }

    // Nothing is restarted here; starting the returned id is left to the caller.
    return restoreId;
}

void AudioInputs::mainDeviceGone()
{
    const juce::ScopedLock sl (inputTextLock);
    // The chosen id stays, so enableAudioInput can still try that device later.
    pendingSeparateInputRestore.clear();
}

//==============================================================================
int AudioInputs::getInputLoudestChannel() const noexcept
{
    // Stays at -1 until the render has stored a first reading. The three levels are separate
    // relaxed atomics, so values read one after another may come from different blocks.
    return separateInput.isActive() ? separateInput.getLoudestChannel() : mainInputLoudest.load (std::memory_order_relaxed);
}

float AudioInputs::getInputPeak() const noexcept
{
    return separateInput.isActive() ? separateInput.getPeakLevel() : mainInputPeak.load (std::memory_order_relaxed);
}

float AudioInputs::getInputRms() const noexcept
{
    return separateInput.isActive() ? separateInput.getRmsLevel() : mainInputRms.load (std::memory_order_relaxed);
}
} // namespace hxv
