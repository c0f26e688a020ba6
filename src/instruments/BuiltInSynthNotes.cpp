/*
 * Applies queued commands to the voices and performance state, in the order they were queued. Drum
 * notes take a free or the oldest voice; polyphonic notes share the first pitchedVoices voices;
 * monophonic ones play voice 0 and keep a stack of held notes, oldest first. Starting a note
 * stamps its voice with a rising serial, which decides the voice to steal. The sustain pedal
 * defers note-offs by marking voices or stack entries as pedalHeld, and lifting it releases what
 * was marked. Pitch, velocity and controller handlers mostly set targets, so the order of commands
 * matters.
 */
#include "instruments/BuiltInSynth.h"

#include <cmath>

// The audio-thread side of the command ring: notes, voice allocation, the mono stack and controllers.
namespace hxv
{
// Handles the commands published before ringWrite was read; later ones wait for the next call.
// Equal indices mean an empty ring.
void BuiltInSynth::drainCommands()
{
    auto read = ringRead.load (std::memory_order_relaxed);
    // Acquire makes the slots filled before the matching release store of ringWrite visible here.
    const auto write = ringWrite.load (std::memory_order_acquire);

    while (read != write)
    {
        const auto command = ring[read];
        read = (read + 1) % (juce::uint32) commandRingSize;
        handleCommand (command);
    }

    // Published after the whole batch, so a writer that checks ringRead cannot reuse a slot before
    // it has been read.
    ringRead.store (read, std::memory_order_release);
}

void BuiltInSynth::handleCommand (const Command& command)
{
    // The low byte alone picks the command; higher bits of kind are ignored here.
    switch (command.kind & 0xff)
    {
        case noteOnCommand: handleNoteOn (command.argument, command.value); break;
        case noteOffCommand: handleNoteOff (command.argument); break;
        case allNotesOffCommand: handleAllNotesOff(); break;
        case allSoundOffCommand: handleAllSoundOff(); break;
        case pitchWheelCommand: bend = juce::jlimit (-1.0f, 1.0f, command.value); break;
        case bendRangeCommand: bendRange = juce::jlimit (0.0f, 24.0f, command.value); break;
        case controllerCommand: handleController (command.argument, command.value); break;
        case resetCommand: handleReset(); break;
        case pressureCommand: pressure = juce::jlimit (0.0f, 1.0f, command.value); break;
        case releaseNowCommand:
        {
            // Cuts every active voice on the note, pedal or not, and leaves the envelopes and the
            // mono stack alone. Clearing pedalHeld keeps a later pedal lift from releasing these
            // voices again.
            const auto note = juce::jlimit (0, 127, command.argument);

            for (auto& v : voices)
                if (v.active && v.note == note)
                {
                    v.released = v.choke = true;
                    v.pedalHeld = false;
                }

            break;
        }
        default: break;
    }
}

//==============================================================================
void BuiltInSynth::startVoice (SynthVoice& v, int note, float velocity, double startPitch)
{
    // Read before active is set below: it tells a retriggered or stolen voice from an idle one.
    const auto wasActive = v.active;
    const auto model = active.voiceModel();

    v.active = true;
    v.pedalHeld = v.released = v.choke = false;
    v.chokeGain = 1.0f;
    v.note = note;
    v.serial = ++noteSerial;
    v.velocity = v.targetVelocity = velocity;
    v.targetPitch = note;
    // The voice starts at startPitch and heads for targetPitch. With startPitch 60 and note 67 it
    // has seven semitones to glide; when both are equal there is no glide.
    v.pitch = startPitch;
    v.time = 0.0;
    v.attackOctaveLevel = active.attackOctaveMix > 0.001f ? 1.0f : 0.0f;
    v.pitchDropLevel = active.pitchDropSemitones > 0.01f ? 1.0f : 0.0f;
    v.mod1Env = v.mod2Env = 1.0f;
    v.thumpLevel = 0.0f;

    const auto context = makeContext();

    // The pluck model leaves here, so the phase resets and envelope starts below do not run for
    // it.
    if (model == pluckModel)
    {
        v.lfoPhase = 0.0;
        excitePluckString (v, context, note, velocity);
        return;
    }

    // Only an idle voice gets its phases and filters reset. A voice still sounding carries on from
    // where its oscillators are, since a jump in phase would click.
    if (! wasActive)
    {
        v.phase1 = v.phase2 = v.phaseSub = v.phaseOctave = 0.0;
        v.lfoPhase = 0.0;
        v.mod1Phase = v.carrier2Phase = v.mod2Phase = v.bell1Phase = v.bell2Phase = 0.0;
        v.mod1Last = v.mod1BeforeLast = 0.0f;
        v.thumpPhase = 0.0;

        if (model == analogModel)
        {
            v.ladderCutoff = analogNoteOnCutoff (v, context);
            v.ladder.setCutoffFrequencyHz (v.ladderCutoff);
            v.ladder.reset();
        }
        else if (model == ensembleModel)
        {
            for (auto& f : v.filters)
                f.clear();
        }
    }

    // The envelope settings go in before noteOn, so that the attack starts with this preset's and
    // these macros' values.
    setVoiceEnvelopes (v, active, effectiveMacros.data());
    v.ampEnvelope.noteOn();
    v.filterEnvelope.noteOn();
}

void BuiltInSynth::startDrum (int note, float velocity)
{
    // Closed and pedal hats cut the open hat; the mute triangle cuts the open one.
    const auto chokes = (note == 42 || note == 44) ? 46 : (note == 80 ? 81 : -1);

    for (auto& v : voices)
        if (chokes >= 0 && v.active && v.note == chokes)
        {
            v.released = v.choke = true;
            v.pedalHeld = false;
        }

    // A repeated drum note does not look for its own earlier voice, so hits overlap while voices
    // are free. Voices choked above still count as active and are not free yet.
    SynthVoice* chosen = nullptr;

    for (auto& v : voices)
        if (! v.active)
        {
            chosen = &v;
            break;
        }

    if (chosen == nullptr)
    {
        chosen = &voices[0];

        // With none free, the lowest serial is the oldest hit: of serials 7, 5 and 9, the voice
        // with 5 is taken.
        for (auto& v : voices)
            if (v.serial < chosen->serial)
                chosen = &v;
    }

    auto& v = *chosen;
    v.active = true;
    v.pedalHeld = v.released = v.choke = false;
    v.chokeGain = 1.0f;
    v.note = note;
    v.serial = ++noteSerial;

    const auto record = drumVoiceForNote (foldDrumNote (note));
    // Bit number record of the mask says whether that drum has settings of its own; only then are
    // they read. Otherwise the piece gets a null pointer.
    const auto useSettings = ((drumMask.load (std::memory_order_relaxed) >> record) & 1) != 0;
    const auto settings = useSettings ? readDrumVoice (record).sanitised() : DrumVoiceSettings {};
    triggerDrumPiece (v, makeContext(), note, velocity, useSettings ? &settings : nullptr);
}

void BuiltInSynth::handleNoteOn (int note, float velocity)
{
    note = juce::jlimit (0, 127, note);
    velocity = std::isnan (velocity) ? 0.01f : juce::jlimit (0.01f, 1.0f, velocity);
    syncPreset (false);

    const auto model = active.voiceModel();

    if (model == drumsModel)
    {
        startDrum (note, velocity);
    }
    else if (active.monophonic == 0)
    {
        // Order of choice: the voice already playing this note, so a repeated key does not stack
        // up voices, then the first idle voice, then the one with the lowest serial.
        SynthVoice* chosen = nullptr;

        for (int i = 0; i < pitchedVoices && chosen == nullptr; ++i)
            if (voices[(size_t) i].active && voices[(size_t) i].note == note)
                chosen = &voices[(size_t) i];

        for (int i = 0; i < pitchedVoices && chosen == nullptr; ++i)
            if (! voices[(size_t) i].active)
                chosen = &voices[(size_t) i];

        if (chosen == nullptr)
        {
            chosen = &voices[0];

            for (int i = 1; i < pitchedVoices; ++i)
                if (voices[(size_t) i].serial < chosen->serial)
                    chosen = &voices[(size_t) i];
        }

        startVoice (*chosen, note, velocity, shouldGlide (false) ? (double) lastNote : (double) note);
    }
    else
    {
        auto& v = voices[0];
        // Legato is decided before the stack changes below: it needs another entry already on the
        // stack and a voice whose amplitude envelope is still running.
        const auto legato = stackCount > 0 && v.active && v.ampEnvelope.isActive();
        const auto gliding = shouldGlide (legato);
        const auto wasSilent = ! v.active;

        // Removing the note first keeps one entry per note. A repeated note moves to the top as
        // the newest, with its pedalHeld mark gone.
        removeFromStack (note);

        if (stackCount >= (int) monoStack.size())
        {
            // A full stack drops its oldest entry to make room; a later note-off for that note
            // then finds nothing to remove.
            std::move (monoStack.begin() + 1, monoStack.begin() + stackCount, monoStack.begin());
            --stackCount;
        }

        monoStack[(size_t) stackCount++] = { note, velocity, false };

        if (model == pluckModel || ! legato)
        {
            // A glide starts from the pitch the voice has reached, possibly partway through an
            // earlier glide. A silent voice or a pluck starts from the last note instead.
            const auto from = gliding ? (wasSilent || model == pluckModel ? (double) lastNote : v.pitch) : (double) note;
            startVoice (v, note, velocity, from);
        }
        else
        {
            // Legato: the envelopes and phases run on, and only the targets move. Without a glide
            // the pitch jumps at once.
            v.note = note;
            v.pedalHeld = v.released = v.choke = false;
            v.chokeGain = 1.0f;
            v.targetPitch = note;
            v.serial = ++noteSerial;
            v.targetVelocity = velocity;

            if (! gliding)
                v.pitch = note;
        }
    }

    // Set last, because the glides above start from the previous value.
    lastNote = note;
    recountVoices();
}

void BuiltInSynth::releaseAtNoteOff (SynthVoice& v)
{
    v.released = true;

    if (active.voiceModel() == fmTineModel && active.fmDamperThump != 0)
    {
        v.thumpLevel = 0.065f;
        v.thumpPhase = 0.0;
    }

    v.ampEnvelope.noteOff();
    v.filterEnvelope.noteOff();
}

void BuiltInSynth::handleNoteOff (int note)
{
    note = juce::jlimit (0, 127, note);
    syncPreset (false);

    // Drum hits ignore note-offs and ring out.
    if (active.voiceModel() == drumsModel)
        return;

    if (active.monophonic == 0)
    {
        for (int i = 0; i < pitchedVoices; ++i)
        {
            auto& v = voices[(size_t) i];

            if (! v.active || v.note != note)
                continue;

            if (sustain)
                v.pedalHeld = true;
            else
                releaseAtNoteOff (v);
        }

        return;
    }

    if (sustain)
    {
        // The entry stays on the stack, only marked, so the voice does not fall back to an older
        // note while the pedal is down.
        for (int i = 0; i < stackCount; ++i)
            if (monoStack[(size_t) i].note == note)
                monoStack[(size_t) i].pedalHeld = true;

        return;
    }

    const auto before = stackCount;
    removeFromStack (note);

    // A note that was not on the stack changes nothing.
    if (stackCount == before)
        return;

    auto& v = voices[0];

    if (stackCount > 0)
    {
        // With 60, 64 and 67 held, releasing 67 returns the voice to 64, while releasing 64 leaves
        // it on 67.
        const auto newest = followNewestHeldNote();

        if (glideTimeSeconds() <= 0.0005)
            v.pitch = newest;

        lastNote = newest;
    }
    else if (v.active)
    {
        releaseAtNoteOff (v);
    }
}

// Needs stackCount above 0, which the callers check: with an empty stack the index would wrap
// round.
int BuiltInSynth::followNewestHeldNote() noexcept
{
    // No new attack: voice 0 only takes the note, pitch target and velocity of the newest held key.
    auto& v = voices[0];
    const auto& newest = monoStack[(size_t) stackCount - 1];
    v.note = newest.note;
    v.targetPitch = newest.note;
    v.targetVelocity = newest.velocity;
    return newest.note;
}

// Compacts the stack in place and keeps its order, so the last entry remains the newest. An absent
// note leaves stackCount unchanged, which handleNoteOff relies on.
void BuiltInSynth::removeFromStack (int note) noexcept
{
    int kept = 0;

    for (int i = 0; i < stackCount; ++i)
        if (monoStack[(size_t) i].note != note)
            monoStack[(size_t) kept++] = monoStack[(size_t) i];

    stackCount = kept;
}

//==============================================================================
void BuiltInSynth::handleSustainLift()
{
    sustain = false;

    if (active.monophonic == 0)
    {
        for (auto& v : voices)
            if (v.active && v.pedalHeld)
            {
                v.pedalHeld = false;
                v.released = true;
                v.ampEnvelope.noteOff();
                v.filterEnvelope.noteOff();
            }

        return;
    }

    // Entries whose keys were released under the pedal drop out; keys still down stay. With 60
    // down and 64 marked, voice 0 goes to 60.
    int kept = 0;

    for (int i = 0; i < stackCount; ++i)
        if (! monoStack[(size_t) i].pedalHeld)
            monoStack[(size_t) kept++] = monoStack[(size_t) i];

    stackCount = kept;
    auto& v = voices[0];

    if (stackCount > 0)
    {
        followNewestHeldNote();
    }
    else if (v.active)
    {
        v.released = true;
        v.ampEnvelope.noteOff();
        v.filterEnvelope.noteOff();
    }
}

void BuiltInSynth::handleController (int number, float rawValue)
{
    const auto value = juce::jlimit (0.0f, 127.0f, rawValue);

    switch (number)
    {
        case 1: modulation = value / 127.0f; break;
        case 5: portamentoTime = (int) value; break;
        // Squared for a finer low end: 64 gives about 0.25, 127 gives 1. Controller 11 does the
        // same.
        case 7: volume = (value / 127.0f) * (value / 127.0f); break;
        case 11: expression = (value / 127.0f) * (value / 127.0f); break;
        case 74: brightness = value; break;
        case 65: portamento = value > 63.0f; break;
        case 64:
            // Only a change from down to up runs the lift, so repeated low values do not release
            // anything twice.
            if (sustain && value < 64.0f)
                handleSustainLift();
            else
                sustain = value > 63.0f;
            break;
        case 120: handleAllSoundOff(); break;
        case 123: handleAllNotesOff(); break;
        case 121:
            // The smoothed copies are set along with their targets, so the values jump instead of
            // ramping.
            bend = smoothedBend = modulation = smoothedModulation = pressure = smoothedPressure = 0.0f;
            volume = expression = 1.0f;
            brightness = smoothedBrightness = 64.0f;
            sustain = portamento = false;
            // Outside the 0 to 127 that controller 5 can store, so it differs from any received
            // time.
            portamentoTime = -1;
            break;
        default: break;
    }
}

void BuiltInSynth::handleAllNotesOff()
{
    sustain = false;
    emptyMonoStack();
    const auto drums = active.voiceModel() == drumsModel;

    for (auto& v : voices)
    {
        v.pedalHeld = false;

        if (v.active)
        {
            v.released = true;

            // Drum voices ignore note-offs, so they are choked here; other models fade through
            // their envelopes' release.
            if (drums)
                v.choke = true;
        }

        v.ampEnvelope.noteOff();
        v.filterEnvelope.noteOff();
    }
}

void BuiltInSynth::handleAllSoundOff()
{
    sustain = false;
    emptyMonoStack();

    for (auto& v : voices)
    {
        v.clear();
        // The delay lines are zeroed too, or an old string could sound in a later note.
        std::fill (v.line.begin(), v.line.end(), 0.0f);
        v.writeIndex = 0;
        v.previousX = v.previousY1 = v.previousY2 = 0.0f;
        v.thumpLevel = 0.0f;
    }

    // Drops the reverb and chorus tails, which would otherwise outlast the voices.
    master.clear();

    for (auto& s : scope)
        s.store (0.0f, std::memory_order_relaxed);

    activeVoiceCount.store (0, std::memory_order_relaxed);
}

void BuiltInSynth::handleReset()
{
    handleAllSoundOff();
    // The noise seed, tremolo phase and voice drifts return to fixed values, so that the same
    // notes start from the same state after each reset.
    noise.state = synthdsp::XorShift::seed;
    tremoloPhase = 0.0;
    lastNote = -1;
    noteSerial = 0;
    bend = smoothedBend = modulation = smoothedModulation = 0.0f;
    volume = expression = 1.0f;
    brightness = smoothedBrightness = 64.0f;
    pressure = smoothedPressure = 0.0f;
    sustain = portamento = false;
    portamentoTime = -1;

    for (size_t i = 0; i < voices.size(); ++i)
    {
        // Each voice gets its own drift start, so they do not move in step: 0.137 and 0.586 for
        // voice 0, 0.274 and 0.879 for voice 1.
        voices[i].drift1 = (double) (i + 1) * 0.137;
        voices[i].drift2 = (double) (i + 2) * 0.293;
        // Goes with noteSerial = 0: an old, higher serial would make a voice look newer than notes
        // started after the reset.
        voices[i].serial = 0;
    }

    for (size_t i = 0; i < 8; ++i)
        effectiveMacros[i] = juce::jlimit (0.0f, 1.0f, macros[i].load (std::memory_order_relaxed));
}
} // namespace hxv
