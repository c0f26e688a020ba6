/*
 * Carries the synth inspector's edits of macros, presets, instruments, deep parameters and drum
 * voices into the project, and fills the inspector again from the project and the track's slot.
 * The edit handlers write to the selected track, or to the track the inspector names, and then
 * leave the engine to pick the change up from there or tell the owner through instrumentSelected.
 * While values are written or pushed, synthSyncInProgress is raised, and the handlers that test it
 * drop whatever arrives, so an update can't come back as an edit. Deep parameters and drum voices
 * share one JSON text per track, which is rewritten one member at a time.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthParams.h"
#include "instruments/BuiltInSynthPresets.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/window/FloatingToolWindow.h"
#include "util/Json.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
// The position is the macro's index: "tone" is macro 0 and "space" macro 7. A changed order would
// put the AI's values on other knobs.
const char* const macroMembers[8] = { "tone", "resonance", "drive", "attack", "release", "glide", "breath", "space" };

/** The AI's macro values over the preset's: valid when at least one member was usable. */
std::pair<std::array<float, 8>, bool> parseAiMacroBaseline (const juce::String& text, const std::array<float, 8>& defaults)
{
    // Starting from the defaults lets a missing or unusable member keep the preset's value. For
    // {"tone": 1.4, "drive": "x"} tone becomes 1.0, the other seven stay at their defaults, and
    // the flag is true because tone was usable.
    auto values = defaults;
    if (text.trim().isEmpty())
        return { values, false };
    const auto parsed = util::parseJson (text);
    if (! parsed.isObject())
        return { values, false };
    bool used = false;
    for (size_t i = 0; i < 8; ++i)
    {
        const auto member = parsed.getProperty (macroMembers[i], {});
        // Text and booleans are passed over, since a cast would turn a word into 0 and pull the
        // macro down without notice.
        if (! (member.isDouble() || member.isInt() || member.isInt64()))
            continue;
        const auto value = (double) member;
        // Tested before the clamp, because NaN fails both comparisons inside jlimit and would come
        // out unchanged.
        if (! std::isfinite (value))
            continue;
        values[i] = (float) juce::jlimit (0.0, 1.0, value);
        used = true;
    }
    return { values, used };
}

/** Overrides of the project's deep-parameter text into the values and drum voices shown. */
void readDeepParamOverrides (const juce::String& text, std::map<juce::String, float>& values,
                             std::array<hxv::DrumVoiceSettings, 6>& drums)
{
    // Text that holds no object leaves both outputs as the caller filled them, so the slot's own
    // values stay on show.
    const auto root = util::parseJson (text);
    if (! root.isObject())
        return;
    if (auto* params = root.getProperty ("params", {}).getDynamicObject())
        for (const auto& property : params->getProperties())
        {
            // The key is rebuilt from the parsed index, so an override lands on the map entry
            // already filled from the slot for that parameter and doesn't make a second one.
            const auto [found, index] = hxv::parseSynthParamId (property.name.toString());
            const auto value = (double) property.value;
            if (found && (property.value.isDouble() || property.value.isInt() || property.value.isInt64()) && std::isfinite (value))
                values[hxv::deepParamName (index)] = (float) value;
        }
    if (auto* voices = root.getProperty ("drums", {}).getDynamicObject())
        for (int v = 0; v < 6; ++v)
            if (auto* voice = voices->getProperty (hxv::drumVoiceName (v)).getDynamicObject())
            {
                auto& d = drums[(size_t) v];
                // A member that is absent falls back to the voice's present value, so a voice
                // stored as {"pan": -0.5} changes the pan and nothing else.
                const auto number = [voice] (const char* name, float fallback)
                { return voice->hasProperty (name) ? (float) (double) voice->getProperty (name) : fallback; };
                if (voice->hasProperty ("model"))
                    d.model = (int) voice->getProperty ("model");
                d.tuneSemi = number ("tuneSemi", d.tuneSemi);
                d.decayScale = number ("decayScale", d.decayScale);
                d.snapAmt = number ("snapAmt", d.snapAmt);
                d.toneOffset = number ("toneOffset", d.toneOffset);
                d.levelDb = number ("levelDb", d.levelDb);
                d.pan = number ("pan", d.pan);
            }
}

/** The project's deep-parameter text with one member of `group` ("params" or "drums") set, or taken
    away when `value` is void. A member of the same name at the top level, which the synth would read
    after the group, goes with it. */
juce::String withDeepMember (const juce::String& text, const char* group, const juce::String& name, const juce::var& value)
{
    // Text that doesn't parse to an object is replaced by a new empty one, so the first override
    // of a track needs no text prepared beforehand.
    auto root = util::parseJson (text);
    if (root.getDynamicObject() == nullptr || root.isArray())
        root = juce::var (new juce::DynamicObject());
    auto* rootObject = root.getDynamicObject();
    rootObject->removeProperty (name);
    // The var shares its object with root by reference count. Edits made through members therefore
    // reach root without being set back, and only a group created here has to be attached.
    auto members = root.getProperty (group, {});
    if (members.getDynamicObject() == nullptr || members.isArray())
    {
        members = juce::var (new juce::DynamicObject());
        rootObject->setProperty (group, members);
    }
    if (value.isVoid())
        members.getDynamicObject()->removeProperty (name);
    else
        members.getDynamicObject()->setProperty (name, value);
    // Emptied containers are taken out again. When the last member of the only group goes, the
    // group goes too and the result is an empty string rather than "{}", so a track whose
    // overrides are all undone by hand has no override text left.
    if (members.getDynamicObject()->getProperties().isEmpty())
        rootObject->removeProperty (group);
    return rootObject->getProperties().isEmpty() ? juce::String() : juce::JSON::toString (root, true, 15);
}
} // namespace

// Needs synthInspector to exist. The lambdas capture this, so removeSynthStudioCallbacks has to
// run before the panel goes away while the inspector could still call them.
void VisualizationPanel::installSynthStudioCallbacks()
{
    auto& inspector = *synthInspector;
    // Both events write the value; the last argument tells them apart, and only the closing one
    // refills the inspector.
    inspector.onMacroChanging = [this] (int macro, float value) { synthMacroMoved (macro, value, false); };
    inspector.onMacroChanged = [this] (int macro, float value) { synthMacroMoved (macro, value, true); };
    // The writes that follow join the transaction opened here, so one undo takes back a whole drag
    // and not just its last value.
    inspector.onMacroGestureStarted = [this] (int)
    { appState.getProjectState().getUndoManager().beginNewTransaction ("Set Synth Macro"); };
    inspector.onMacrosReset = [this] { resetSynthMacros(); };
    inspector.onPresetChosen = [this] (const juce::String& id) { synthPresetChosen (id); };
    inspector.onUserPresetLoaded = [this] (const juce::String& baseId, std::array<float, 8> macros, const juce::String& id)
    { synthUserPresetLoaded (baseId, macros, id); };
    inspector.onInstrumentChosen = [this] (int track, const juce::String& id) { synthInstrumentChosen (track, id); };
    // The end of a gesture brings the value the last change already wrote.
    inspector.onDeepParamChanging = inspector.onDeepParamChanged = [this] (int track, const juce::String& name, float value)
    { synthDeepParamMoved (track, name, value); };
    inspector.onDrumVoiceChanging = inspector.onDrumVoiceChanged =
        [this] (int track, int voice, int model, float tune, float decay, float snap, float tone, float level, float pan)
    {
        // The flat numbers are gathered into one settings object so that synthDrumVoiceMoved can
        // ask whether the voice as a whole is neutral.
        hxv::DrumVoiceSettings settings;
        settings.model = model;
        settings.tuneSemi = tune;
        settings.decayScale = decay;
        settings.snapAmt = snap;
        settings.toneOffset = tone;
        settings.levelDb = level;
        settings.pan = pan;
        synthDrumVoiceMoved (track, voice, settings);
    };
    inspector.onDeepParamGestureStarted = [this] (int)
    { appState.getProjectState().getUndoManager().beginNewTransaction ("Set Synth Parameter"); };
    inspector.onDrumVoiceGestureStarted = [this] (int)
    { appState.getProjectState().getUndoManager().beginNewTransaction ("Set Drum Voice"); };
    inspector.onNoteAudition = [this] (int track, int note)
    {
        // A negative track stands for the selected one. Audio tracks have no slot and give -1, so
        // nothing sounds for them.
        if (const int slot = trackSlotIndex (track >= 0 ? track : selectedTrack); slot >= 0)
            engine.getNoteRouting().playNoteForDuration (slot, juce::jlimit (0, 127, note), 0.85f, 0.25f);
    };
    inspector.onPreferredHeightChanged = [this]
    {
        // Only a popped-out inspector changes its window, and only in height; the width stays as
        // it is. Docked, the change is taken up by resized() below.
        if (synthWindow != nullptr && synthInspector->isPoppedOut())
        {
            // The content's height, below the window's own close strip.
            const int height = synthWindow->getTitleBarHeight() + FloatingToolWindow::closeStripHeight
                               + (synthInspector->isTallLayout() ? 340 : 260);
            if (synthWindow->getHeight() != height)
                synthWindow->setSize (synthWindow->getWidth(), height);
        }
        resized();
        repaint();
    };
    // Answers false in one case only: an audio file is loaded and playback is not in MIDI sequence
    // mode.
    inspector.setLiveMixActiveQuery ([this] { return engine.getPlayback().isMidiSequenceMode() || ! engine.getPlayback().isAudioFileLoaded(); });
}

void VisualizationPanel::removeSynthStudioCallbacks()
{
    auto& inspector = *synthInspector;
    inspector.onMacroChanging = inspector.onMacroChanged = nullptr;
    inspector.onMacroGestureStarted = nullptr;
    inspector.onMacrosReset = nullptr;
    inspector.onPresetChosen = nullptr;
    inspector.onUserPresetLoaded = nullptr;
    inspector.onInstrumentChosen = nullptr;
    inspector.onDeepParamChanging = inspector.onDeepParamChanged = nullptr;
    inspector.onDrumVoiceChanging = inspector.onDrumVoiceChanged = nullptr;
    inspector.onDeepParamGestureStarted = inspector.onDrumVoiceGestureStarted = nullptr;
    inspector.onNoteAudition = nullptr;
    inspector.onPreferredHeightChanged = nullptr;
    inspector.setLiveMixActiveQuery (nullptr);
    // Set by showStudioSynthInInspector and not by the install method, but it captures this as
    // well and must be cleared with the rest.
    inspector.setScopeSampleSource (nullptr);
}

// Shows track s in layers: macros against the preset's defaults, then the AI baseline, the scope
// source, and last the deep parameters and drum voices, where the project's text wins over what
// the slot reports.
void VisualizationPanel::showStudioSynthInInspector (int s, const juce::String& id, const juce::String& name)
{
    auto& project = appState.getProjectState();
    const auto defaults = hxv::getPresetMacroDefaults (id);
    std::array<float, 8> macros {};
    // Macro values stored for the track are enough to mark it modified. Without them a macro must
    // be more than 0.004 from its default: with a default of 0.5, a value of 0.503 still counts as
    // equal and 0.51 does not.
    bool modified = project.getSynthSettings().hasSynthMacroValues (s);
    for (int i = 0; i < 8; ++i)
    {
        macros[(size_t) i] = project.getSynthSettings().getSynthMacro (s, i, defaults[(size_t) i]);
        modified = modified || std::abs (macros[(size_t) i] - defaults[(size_t) i]) > 0.004f;
    }

    const auto tree = project.getTracks().getTrack (s);
    {
        // If filling the inspector fires its change callbacks, the handlers find the flag set and
        // return, so showing a track writes nothing to it. The setter puts the earlier value back
        // at the end of the block, so a caller that already holds the flag keeps it.
        const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
        synthInspector->showStudioSynth (s, name, id, macros, defaults, modified);
    }

    const auto source = tree[IDs::synthMacroSource].toString().trim();
    // The preset defaults with a false flag are what the inspector gets for a source such as
    // "user", and also when the stored AI text has no usable member.
    std::pair<std::array<float, 8>, bool> baseline { defaults, false };
    if (source.equalsIgnoreCase ("ai") || source.equalsIgnoreCase ("ai+user"))
        baseline = parseAiMacroBaseline (tree[IDs::synthMacroAiBaseline].toString(), defaults);
    synthInspector->setAiMacroBaseline (baseline.first, baseline.second, source);

    const int slot = trackSlotIndex (s);
    // The slot is captured by value, so the scope stays on this slot until the next call sets a
    // new source. A track without a slot must clear the source, or the scope would go on reading
    // the previous track.
    if (slot >= 0)
        synthInspector->setScopeSampleSource ([this, slot] (float* destination, int count)
                                              {
                                                  if (destination == nullptr || count <= 0)
                                                      return false;
                                                  return engine.getSlots().getSynthScopeSamples (slot, destination, count);
                                              });
    else
        synthInspector->setScopeSampleSource (nullptr);

    // The order matters from here on: the slot's values go in first and the project's overrides
    // are laid over them.
    const auto deepJson = project.getSynthSettings().getSynthDeepParamsJson (s);
    std::map<juce::String, float> values;
    std::array<hxv::DrumVoiceSettings, 6> drums {};
    if (auto* slotObject = slot >= 0 ? engine.getSlots().getTrackSlot (slot) : nullptr; slotObject != nullptr && slotObject->hasBuiltInSynth())
    {
        for (int p = 0; p < hxv::builtInSynthParamCount; ++p)
            values[hxv::deepParamName (p)] = slotObject->getSynthParameter (p);
        for (int v = 0; v < 6; ++v)
            if (const auto settings = slotObject->getDrumVoiceSettings (v); ! settings.isNeutral())
                drums[(size_t) v] = settings;
    }
    readDeepParamOverrides (deepJson, values, drums);

    // Empty when the slot has no built-in synth and the project text names no parameter; the
    // inspector is then not sent any parameter values.
    if (! values.empty())
        synthInspector->setDeepParamValues (values);
    // All six voices are sent, changed or not, so that settings shown for the track before this
    // one are replaced.
    for (int v = 0; v < 6; ++v)
    {
        const auto& d = drums[(size_t) v];
        synthInspector->setDrumVoice (v, d.model, d.tuneSemi, d.decayScale, d.snapAmt, d.toneOffset, d.levelDb, d.pan);
    }
}

void VisualizationPanel::synthMacroMoved (int macro, float value, bool committed)
{
    if (synthSyncInProgress || selectedTrack < 0)
        return;
    const int s = selectedTrack;

    {
        // Each value of the gesture goes into the project, in the one step the knob opened at
        // its start; the engine hears it from there, and the knob already shows it.
        const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
        auto& project = appState.getProjectState();
        project.getSynthSettings().setSynthMacro (s, macro, value, true, false);
        // The source turns from "ai" to "ai+user" at the first touch, and later values of the drag
        // find it changed and leave it. The baseline stays, because showStudioSynthInInspector
        // reads it for both sources.
        auto tree = project.getTracks().getTrack (s);
        if (tree.isValid() && tree[IDs::synthMacroSource].toString().trim().equalsIgnoreCase ("ai"))
            tree.setProperty (IDs::synthMacroSource, "ai+user", &project.getUndoManager());
    }

    // Values in the middle of a drag skip the refill, so the knob isn't set from outside while it
    // is being moved.
    if (committed)
        syncSynthPanelToSelectedTrack(); // its "modified" mark and source
}

// Resets the macros and drops the AI baseline. Deep parameters and drum voices stay;
// clearSynthSoundOverrides is the method that removes those too.
void VisualizationPanel::resetSynthMacros()
{
    const int s = selectedTrack;
    if (s < 0)
        return;
    auto& project = appState.getProjectState();
    project.getSynthSettings().resetSynthMacros (s, true); // "Reset Synth Macros"
    // Removed through the undo manager, so an undo can bring the baseline back.
    if (auto tree = project.getTracks().getTrack (s); tree.hasProperty (IDs::synthMacroAiBaseline))
        tree.removeProperty (IDs::synthMacroAiBaseline, &project.getUndoManager());
    syncSynthPanelToSelectedTrack();
}

// The baseline is removed here with no undo manager, so this method relies on its caller: both
// callers open an InstrumentChangeStep for the track first, and that step is what makes the
// cleared sound undoable.
void VisualizationPanel::clearSynthSoundOverrides (int track)
{
    auto& project = appState.getProjectState();
    project.getSynthSettings().resetSynthMacros (track, false);
    project.getSynthSettings().setSynthDeepParams (track, {}, false);
    if (auto tree = project.getTracks().getTrack (track); tree.hasProperty (IDs::synthMacroAiBaseline))
        tree.removeProperty (IDs::synthMacroAiBaseline, nullptr);
}

void VisualizationPanel::synthPresetChosen (const juce::String& presetId)
{
    const int s = selectedTrack;
    // An id that is no built-in preset is turned away before anything is cleared, so the track
    // keeps its sound.
    if (synthSyncInProgress || s < 0 || ! hxv::isBuiltInSynthPresetId (presetId))
        return;
    {
        // Locals end in reverse order, so the instrument step closes while the flag is still
        // raised, and the refresh below runs after both.
        const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
        // What the choice clears is part of its step, so its undo gives the track's own sound back.
        const Project::InstrumentChangeStep step (appState.getProjectState().getInstruments(), s);
        // Cleared before the new id is recorded, so the new preset doesn't start with the old
        // one's macros or parameters.
        clearSynthSoundOverrides (s);
        // The owner loads the choice into the slot; the panel only records it.
        instrumentSelected (s, presetId);
    }
    syncSynthPanelToSelectedTrack();
    refreshDeviceStripHeader();
}

void VisualizationPanel::synthUserPresetLoaded (const juce::String& baseId, std::array<float, 8> macros,
                                                const juce::String& userPresetId)
{
    const int s = selectedTrack;
    if (synthSyncInProgress || s < 0 || ! hxv::isBuiltInSynthPresetId (baseId))
        return;
    {
        const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
        auto& project = appState.getProjectState();
        // The base preset is recorded first and the user's macros are then written over it, in a
        // transaction of their own. The other way round, the change of instrument would come after
        // the values meant to sit on top of it.
        instrumentSelected (s, baseId);

        // A missing tree or an audio track gets no macros, and no transaction is opened for it.
        if (auto tree = project.getTracks().getTrack (s); tree.isValid() && ! Project::isAudioTrack (tree))
        {
            auto& undo = project.getUndoManager();
            undo.beginNewTransaction ("Load Synth User Preset");
            // The ids and the macros are matched by position, in the order of the inspector's
            // eight knobs.
            const auto& ids = Project::synthMacroIds();
            for (size_t i = 0; i < 8; ++i)
                tree.setProperty (ids[i], (double) macros[i], &undo);
            // With the source at "user" the inspector no longer looks for an AI baseline, so the
            // stored one is removed in the same step.
            tree.setProperty (IDs::synthMacroSource, "user", &undo);
            tree.removeProperty (IDs::synthMacroAiBaseline, &undo);
            // The step overwrites what the track had, so that its undo gives that back.
            if (userPresetId.isNotEmpty())
                tree.setProperty (IDs::synthUserPresetId, userPresetId, &undo);
            else
                tree.removeProperty (IDs::synthUserPresetId, &undo);
        }
    }
    syncSynthPanelToSelectedTrack();
    refreshDeviceStripHeader();
}

// Takes any instrument id, unlike synthPresetChosen, which accepts built-in presets only. A
// negative track means the selected one.
void VisualizationPanel::synthInstrumentChosen (int track, const juce::String& instrumentId)
{
    if (synthSyncInProgress)
        return;
    track = track >= 0 ? track : selectedTrack;
    if (track < 0)
        return;
    {
        const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
        const Project::InstrumentChangeStep step (appState.getProjectState().getInstruments(), track);
        clearSynthSoundOverrides (track);
        instrumentSelected (track, instrumentId);
    }
    // Refreshes the selected track, even when the instrument was changed on another one.
    syncSynthPanelToSelectedTrack();
    refreshDeviceStripHeader();
}

void VisualizationPanel::synthDeepParamMoved (int track, const juce::String& name, float value)
{
    if (synthSyncInProgress)
        return;
    track = track >= 0 ? track : selectedTrack;
    const auto [found, index] = hxv::parseSynthParamId (name);
    // Unknown names are dropped, and so are NaN and infinity, which JSON has no number for.
    if (track < 0 || ! found || ! std::isfinite (value))
        return;
    // Each value of the gesture goes into the project, in the step the knob opened at its start;
    // the engine hears it from there.
    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    // The stored text is read afresh for each value and only one member is replaced, so the other
    // parameters and the drum voices survive a drag.
    auto& project = appState.getProjectState();
    project.getSynthSettings().setSynthDeepParams (track,
                                withDeepMember (project.getSynthSettings().getSynthDeepParamsJson (track), "params",
                                                hxv::deepParamName (index), (double) value),
                                true, false);
}

void VisualizationPanel::synthDrumVoiceMoved (int track, int voice, const hxv::DrumVoiceSettings& settings)
{
    // Voices run from 0 to 5, as in the array of six that the inspector is filled from.
    if (synthSyncInProgress || ! juce::isPositiveAndBelow (voice, 6))
        return;
    track = track >= 0 ? track : selectedTrack;
    if (track < 0)
        return;
    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    // The whole voice is stored as one member, replacing its earlier settings. A neutral voice is
    // passed as a void var, which makes withDeepMember remove it; if it was the last override, the
    // track's text becomes empty.
    auto& project = appState.getProjectState();
    // A voice left as the kit plays it is no override.
    project.getSynthSettings().setSynthDeepParams (track,
                                withDeepMember (project.getSynthSettings().getSynthDeepParamsJson (track), "drums", hxv::drumVoiceName (voice),
                                                settings.isNeutral() ? juce::var() : settings.toVar()),
                                true, false);
}
