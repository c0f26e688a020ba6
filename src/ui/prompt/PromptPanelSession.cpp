/*
 * Collects the musical and project facts that go with an agent turn, and keeps the context button
 * and the stem roles in step with them. buildSessionSnapshot joins live values from appState and
 * options with the clip, address and attached choice the panel holds in sessionContext.
 * buildSessionContext asks for the project snapshot too, while refreshContextButton does without
 * it. Track names from the mixer feed both the context and, through refreshStemRolesFromProject
 * and setStemRoles, the result cards.
 */
#include "ui/prompt/PromptPanel.h"

#include "agent/AgentProjectSnapshot.h"
#include "agent/StemRoles.h"
#include "project/Identifiers.h"
#include "ui/Palette.h"
#include "ui/prompt/ChatCardLabels.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

// The session context that goes with every agent turn and names itself on the context button,
// and the stem roles the result cards offer, both read from the project.

namespace
{
namespace IDs = Project::IDs;

/** The trimmed, non-empty track names of the mixer, in order; none when there is no mixer. */
bool readTrackNames (const Project::ProjectState& project, juce::StringArray& names)
{
    const auto mixer = project.getMixerNode();

    // False means there is no mixer, and names is left as it was. A mixer without named tracks
    // still returns true, which lets the caller tell the two apart.
    if (! mixer.isValid())
        return false;

    for (const auto& track : mixer)
        if (track.hasType (IDs::TRACK))
            if (const auto name = track[IDs::name].toString().trim(); name.isNotEmpty())
                names.add (name);

    return true;
}

/** The project file's name without its extension, split at either separator; empty for an unsaved or vanished file. */
juce::String projectNameOf (const juce::String& path)
{
    // The absolute-path test comes before the File is built, since juce::File expects an absolute
    // path and asserts in debug builds on others.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return {};

    // The later of the two separators wins, and with neither the sum is 0 and the whole text is
    // kept. Only the last extension goes: "C:\songs\night.v2.abc" gives "night.v2".
    const auto name = path.substring (juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

constexpr juce::uint32 detachedFace = 0xff212122; // panel background darkened by 0.1
} // namespace

// The values are filled in whether or not the context is attached, and the attached flag travels
// with them. Only the costly project snapshot depends on both the flag and the parameter.
AgentSessionContext PromptPanel::buildSessionSnapshot (bool withProjectSnapshot) const
{
    AgentSessionContext context;
    context.attached = sessionContext.attached;
    context.selectedClip = sessionContext.selectedClip;
    context.activeBrowserUrl = sessionContext.activeBrowserUrl;

    context.bpm = appState.getBpm();
    const int original = appState.renderedBpm;

    // The reference tempo is set only when the project has content and its tempo has moved since
    // rendering: rendered at 120 and now at 96 gives 120. Values below 40 on either side are not
    // compared.
    if (context.bpm >= 40 && original >= 40 && context.bpm != original && appState.hasProjectContent())
        context.referenceBpm = original;

    context.key = appState.getKey().trim();
    context.genre = appState.getGenre().trim();
    context.bars = appState.getBars();
    context.numTakes = appState.getNumTakes();
    context.durationSeconds = options.getSessionSeconds();
    context.vocalPocket = options.isVocalPocketEnabled();

    // The track list kept in the panel stands in only when there is no mixer; a mixer without
    // named tracks gives an empty list.
    if (! readTrackNames (appState.getProjectState(), context.tracks))
        context.tracks = sessionContext.tracks;

    context.projectName = projectNameOf (appState.currentFile);

    if (context.attached && withProjectSnapshot)
        context.dawState = buildAgentProjectSnapshot (appState);

    return context;
}

AgentSessionContext PromptPanel::buildSessionContext() const { return buildSessionSnapshot (true); }

void PromptPanel::setActiveBrowserUrl (const juce::String& address)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = address.trim();

    // An unchanged address ends here, which spares the button a rebuild.
    if (trimmed == sessionContext.activeBrowserUrl)
        return;

    sessionContext.activeBrowserUrl = trimmed;
    refreshContextButton();
}

void PromptPanel::refreshContextButton()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The label needs no project snapshot; building one on every state change would be wasted.
    const auto context = buildSessionSnapshot (false);
    const int original = appState.renderedBpm;
    // The warning face needs an attached context, as the tempo matters to a turn only if it is
    // sent along. Rendered at 120 and now at 96 reads "Tempo changed to 96 BPM (was 120 BPM)".
    const bool tempoChanged = context.attached && context.bpm >= 40 && original >= 40 && context.bpm != original;
    const auto accent = juce::Colour (Palette::accent), warning = juce::Colour (Palette::warning);

    contextButton.setButtonText (describeSessionContext (context));
    // Sent without notification, so that a refresh does not act like a click on the button.
    contextButton.setToggleState (context.attached, juce::dontSendNotification);

    if (tempoChanged)
    {
        // Both branches set the same four colours and the tooltip, so nothing of the other face
        // remains after a switch. The cast picks the 0 to 255 overload of withAlpha: 0x47 is 71,
        // about 28 percent.
        contextButton.setColour (juce::TextButton::buttonColourId, warning.withAlpha ((juce::uint8) 0x47));
        contextButton.setColour (juce::TextButton::buttonOnColourId, warning.withAlpha ((juce::uint8) 0x52));
        contextButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffcd38));
        contextButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffcf40));
        contextButton.setTooltip ("Tempo changed to " + juce::String (context.bpm) + " BPM (was " + juce::String (original)
                                  + " BPM). MIDI tracks and metronome adapt live, while rendered audio/sample clips "
                                    "stay at the original tempo until regenerated or re-recorded. Click to toggle "
                                    "attaching session context.");
    }
    else
    {
        contextButton.setColour (juce::TextButton::buttonColourId,
                                 context.attached ? accent.withAlpha ((juce::uint8) 0x3d) : juce::Colour (detachedFace));
        contextButton.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha ((juce::uint8) 0x47));
        contextButton.setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::secondaryText));
        contextButton.setColour (juce::TextButton::textColourOnId, juce::Colour (Palette::primaryText));
        contextButton.setTooltip ("Toggle auto-attaching session context (BPM, key, tracks, selected clip, active "
                                  "browser URL) to agent turns");
    }

    contextButton.repaint();
}

//==============================================================================
void PromptPanel::refreshStemRolesFromProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::StringArray names;
    // The returned flag is not needed here: without a mixer the names stay empty and the roles are
    // worked out from an empty list.
    readTrackNames (appState.getProjectState(), names);
    setStemRoles (collectStemRoles (names));
}

void PromptPanel::setStemRoles (const juce::StringArray& roles)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::StringArray cleaned;

    // Duplicates are found without regard to case and the first spelling stays: " Bass", "bass"
    // and "" leave just "Bass".
    for (const auto& role : roles)
        if (const auto r = role.trim(); r.isNotEmpty() && ! cleaned.contains (r, true))
            cleaned.add (r);

    // Equal roles in the same order end here, which avoids touching the cards and laying out the
    // chat again.
    if (cleaned == stemRoles)
        return;

    stemRoles = cleaned;
    const auto forCards = getStemRolesForCards();

    // Cards with feedback enabled are the only ones given the roles; the rest are left alone.
    for (auto* card : *chatCards)
        if (card->isFeedbackEnabled())
            card->setTrackRoles (forCards);

    chatCards->layout (false, nullptr);
}

// The four stock roles are put in only on the way to the cards. stemRoles itself stays empty, so
// the comparison in setStemRoles still sees what the project gave.
juce::StringArray PromptPanel::getStemRolesForCards() const
{
    return stemRoles.isEmpty() ? juce::StringArray { "Drums", "Bass", "Keys", "Lead" } : stemRoles;
}
