/*
 * Turns the chosen bars, prompts, genre and instruments into a regeneration request, and words the
 * status line shown for it. buildRegenerationRequest composes the prompt first, because whether
 * that prompt is fresh then helps to choose the genre. Bars and instruments reach it ready-made in
 * its inputs, in the forms clampRegenerationBars and regenerationInstruments return. The functions
 * keep no state between calls, but the request and the undo snapshot depend on which files exist
 * at that moment.
 */
#include "main/common/RegenerationRules.h"

#include "main/common/BackendPaths.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"

namespace IDs = Project::IDs;

namespace
{
constexpr int maxCritiqueCharacters = 400;

bool isAutoGenre (const juce::String& genre)
{
    return genre.equalsIgnoreCase ("auto") || genre.equalsIgnoreCase ("auto-detect") || genre.equalsIgnoreCase ("auto_detect");
}

// Compares without regard to case and keeps the spelling that came first, so the list order
// follows the calls.
void addOnce (juce::Array<juce::var>& list, const juce::String& text)
{
    if (text.isEmpty())
        return;

    for (const auto& item : list)
        if (item.toString().equalsIgnoreCase (text))
            return;

    list.add (text);
}
} // namespace

// Bars count from 0 and the end is exclusive. The range holds at least one bar unless the start is
// the largest int: (-3, 0) gives 0 to 1, and (4, 2) gives 4 to 5.
RegenerationBars clampRegenerationBars (int startBar, int endBar)
{
    RegenerationBars bars;
    bars.start = juce::jmax (0, startBar);
    // the start is at most INT_MAX - 1 here only if the caller passed that; keep the + 1 from wrapping
    bars.end = bars.start == std::numeric_limits<int>::max() ? bars.start : juce::jmax (bars.start + 1, endBar);
    return bars;
}

juce::String cleanCritique (const juce::String& critique)
{
    // "\r\n" is replaced first, so that a Windows line break becomes one space and not two.
    // Trimming before the cut keeps blanks at the front from using up the 400 characters.
    return critique.replace ("\r\n", " ").replace ("\r", " ").replace ("\n", " ").trim().substring (0, maxCritiqueCharacters);
}

RegenerationPrompt composeRegenerationPrompt (const RegenerationPromptInputs& inputs)
{
    RegenerationPrompt prompt;
    const auto typed = inputs.promptPanelPresent ? inputs.editorPrompt.trim() : juce::String();
    const auto negative = inputs.promptPanelPresent ? inputs.negativePrompt.trim() : juce::String();
    const auto last = inputs.lastPrompt.trim();

    // Typed text is fresh only if it differs, ignoring case, from both the prompt noted at the
    // last result and the last prompt itself. Without a prompt panel it is empty and so never
    // fresh.
    prompt.fresh = typed.isNotEmpty() && ! typed.equalsIgnoreCase (inputs.promptAtLastResult.trim())
                   && ! typed.equalsIgnoreCase (last);

    // Typed text that is not fresh gives way to the last prompt and is used only when there is
    // none. The panel's prompt and then the app state's follow as fallbacks.
    auto base = prompt.fresh ? typed : last.isNotEmpty() ? last : typed;

    if (base.isEmpty() && inputs.promptPanelPresent)
        base = inputs.panelPrompt.trim();

    if (base.isEmpty())
        base = inputs.appStatePrompt.trim();

    prompt.critique = cleanCritique (inputs.critique);

    // "dark techno" with the critique "kick too loud" becomes "dark techno | Critique repair: kick
    // too loud". With no base the critique stands alone, without the label.
    if (prompt.critique.isNotEmpty())
        base = base.isEmpty() ? prompt.critique : base + " | Critique repair: " + prompt.critique;

    // The test keeps a base that already carries a negative prompt, such as a reused last prompt,
    // from getting a second one.
    if (negative.isNotEmpty() && ! base.containsIgnoreCase ("negative prompt:"))
        base << " negative prompt: " << negative;

    prompt.text = base;
    return prompt;
}

// A newly selected concrete genre wins: "techno" after "house" gives "techno". With the selection
// unchanged, an old prompt keeps the last concrete genre and a fresh prompt gives "auto".
juce::String chooseRegenerationGenre (const juce::String& genreId,
                                      const juce::String& genreIdAtLastResult,
                                      const juce::String& lastConcreteGenreId,
                                      bool promptFresh)
{
    const auto selected = genreId.trim();
    const auto lastConcrete = lastConcreteGenreId.trim();
    const bool changed = selected.isNotEmpty() && ! selected.equalsIgnoreCase (genreIdAtLastResult.trim());

    if (changed && ! isAutoGenre (selected))
        return selected;

    // Also reached when the selection has just changed to an automatic genre; with a prompt that
    // is not fresh, the last concrete genre still wins.
    if (! promptFresh && lastConcrete.isNotEmpty() && ! lastConcrete.equalsIgnoreCase ("auto"))
        return lastConcrete;

    return changed ? selected : juce::String ("auto");
}

juce::var regenerationInstruments (const juce::ValueTree& mixer)
{
    juce::Array<juce::var> paths;

    for (const auto& track : mixer)
    {
        if (! track.hasType (IDs::TRACK) || Project::isAudioTrack (track))
            continue;

        addOnce (paths, track.getProperty (IDs::path).toString().trim());

        // a sample instrument names its file after the first colon, which may hold a drive letter
        const auto id = track.getProperty (IDs::instrumentId).toString();

        // "sample:C:/Kits/kick.wav" gives "C:/Kits/kick.wav". If the track's path already named
        // that file, addOnce keeps a single entry.
        if (id.startsWithIgnoreCase ("sample:"))
            addOnce (paths, id.fromFirstOccurrenceOf (":", false, false).trim());
    }

    // Void instead of an empty array, so the request carries no "instruments" option at all.
    return paths.isEmpty() ? juce::var() : juce::var (paths);
}

juce::String regeneratingBarsText (const juce::StringArray& sectionNames,
                                   const juce::String& fallbackWhat,
                                   int firstBar,
                                   int lastBar,
                                   const juce::StringArray& trackNames)
{
    const auto sections = sectionNames.isEmpty() ? fallbackWhat : sectionNames.joinIntoString (", ");
    const auto tracks = trackNames.isEmpty() ? juce::String (" [All Tracks]")
                                             : " [" + trackNames.joinIntoString (", ") + "]";
    return "Regenerating " + sections + " (bars " + juce::String (firstBar) + "-" + juce::String (lastBar) + ")" + tracks;
}

juce::String regenerationStatusText (RegenerationBars bars,
                                     const juce::StringArray& trackNames,
                                     const juce::StringArray& sectionNames)
{
    // Turns the zero-based range into bars counted from 1. Only the start needs + 1, because the
    // exclusive end already equals the last bar's number: 4 to 8 reads "bars 5-8".
    return regeneratingBarsText (sectionNames, "section", bars.start + 1, bars.end, trackNames) + "...";
}

RegenerationRequest buildRegenerationRequest (const RegenerationInputs& inputs)
{
    RegenerationRequest request;
    request.requestId = inputs.requestId;
    request.schemaVersion = 1;
    request.startBar = inputs.bars.start;
    request.endBar = inputs.bars.end;
    request.tracks = inputs.trackNames;
    request.seedStrategy = "new";

    const auto prompt = composeRegenerationPrompt (inputs.prompt);
    request.prompt = prompt.text;
    request.bpm = inputs.bpm;
    // The key falls back to the app state's, while the mode has no fallback and may stay empty.
    request.key = inputs.lastKey.trim().isNotEmpty() ? inputs.lastKey.trim() : inputs.appStateKey.trim();
    request.mode = inputs.lastMode.trim();
    request.genre = chooseRegenerationGenre (inputs.genreId, inputs.genreIdAtLastResult, inputs.lastConcreteGenreId,
                                             prompt.fresh);

    auto options = juce::var (new juce::DynamicObject());
    // A borrowed pointer: options owns the object by reference count and must outlive each use of
    // it.
    auto* o = options.getDynamicObject();
    o->setProperty ("output_dir", inputs.outputDir);
    o->setProperty ("render_audio", true);

    if (prompt.critique.isNotEmpty())
        o->setProperty ("critique_markdown", prompt.critique);

    if (namesExistingFile (inputs.lastMidiPath))
        o->setProperty ("source_midi", inputs.lastMidiPath);

    if (inputs.instruments.isArray() && inputs.instruments.size() > 0)
        o->setProperty ("instruments", inputs.instruments);

    if (! inputs.songTracks.isEmpty())
    {
        juce::Array<juce::var> places;

        for (const int place : inputs.songTracks)
            places.add (place);

        o->setProperty ("track_indices", places);
    }

    // Applied last, so an override replaces an option of the same name set above, "output_dir" and
    // "render_audio" included.
    if (auto* overrides = inputs.overrides.getDynamicObject())
        for (const auto& property : overrides->getProperties())
            o->setProperty (property.name, property.value);

    request.options = options;
    return request;
}

RegenerationUndoSnapshot takeRegenerationUndoSnapshot (const juce::String& generatedMidiPath,
                                                       const juce::String& lastMidiPath,
                                                       const juce::String& generatedAudioPath,
                                                       int bpm,
                                                       const juce::String& genre,
                                                       const juce::String& key,
                                                       const juce::String& mode,
                                                       const juce::String& prompt,
                                                       bool midiSequenceMode)
{
    RegenerationUndoSnapshot snapshot;

    // The generated file is taken only if it exists. The last path is resolved but not checked
    // here, so midiPath may name a file that is gone.
    if (namesExistingFile (generatedMidiPath))
        snapshot.midiPath = generatedMidiPath;
    else if (lastMidiPath.isNotEmpty())
        snapshot.midiPath = fileFromBackendPath (lastMidiPath).getFullPathName();

    snapshot.audioPath = generatedAudioPath;
    snapshot.bpm = bpm;
    snapshot.genre = genre;
    snapshot.key = key;
    snapshot.mode = mode;
    snapshot.prompt = prompt;
    snapshot.midiSequenceMode = midiSequenceMode;
    // One existing file is enough, so a valid snapshot can still hold a path whose file is
    // missing; whoever restores it has to check each path.
    snapshot.valid = namesExistingFile (snapshot.midiPath) || namesExistingFile (snapshot.audioPath);
    return snapshot;
}
