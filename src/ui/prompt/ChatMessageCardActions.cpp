/*
 * Creates the card's buttons and its critique editor when they are needed and ties their clicks to
 * the std::function members that the panel fills in. Revert, Repair and the feedback controls are
 * kept once made and change their look or visibility, while action buttons and chips can be
 * deleted and built again. Because a click may lead back into the card, several handlers copy a
 * callback before calling it, and markActionsApplied and relabelActionButtons avoid deleting a
 * button inside its own click. New or newly shown controls get their bounds from resized, so it
 * has to run after them.
 */
#include "ui/prompt/ChatMessageCard.h"

#include "ui/Palette.h"
#include "ui/prompt/ChatCardLabels.h"
#include "util/ThreadChecks.h"

// The card's buttons and editors and what each click does inside the card: the action buttons,
// Revert, Repair, the proposal's review buttons and the feedback controls. The card only changes
// its own look and calls a callback; the panel decides what happens.

namespace
{
const juce::Identifier fontSizeProperty { "fontSize" };
constexpr juce::uint32 revertFace = 0xffbc8e05;   // warning darkened by 0.35
constexpr juce::uint32 raisedFace = 0xff353536;   // panel background brightened by 0.08

// A look without onFace leaves the button's toggled-on colours as they are; onText is applied only
// together with onFace.
struct ButtonLook
{
    juce::uint32 face, text, onFace = 0, onText = 0;
};

void applyLook (juce::TextButton& button, const ButtonLook& look)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (look.face));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (look.text));

    if (look.onFace != 0)
    {
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (look.onFace));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (look.onText));
    }
}

// The button comes back without a parent or a click handler; the caller adds both. A fontSize of 0
// leaves the property unset. With toggles on, JUCE flips the toggle state before onClick runs,
// which the rating, critique and chip handlers rely on.
std::unique_ptr<juce::TextButton> makeButton (const juce::String& label, const ButtonLook& look, double fontSize,
                                              const juce::String& tooltip, bool toggles)
{
    auto button = std::make_unique<juce::TextButton> (label);
    applyLook (*button, look);

    if (fontSize > 0.0)
        button->getProperties().set (fontSizeProperty, fontSize);

    button->setTooltip (tooltip);
    button->setClickingTogglesState (toggles);
    return button;
}
} // namespace

//==============================================================================
void PromptPanel::ChatMessageCard::setActionButtons (const juce::String& primary, const juce::String& secondary,
                                                     const juce::String& tertiary)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Deleting a button also takes it off the card, so this must not run inside the click of one
    // of the three; relabelActionButtons and markActionsApplied are there for that case. The new
    // buttons have no bounds until the caller runs resized.
    primaryActionButton.reset();
    secondaryActionButton.reset();
    tertiaryActionButton.reset();

    if (actionsApplied)
    {
        // Applied actions stay applied: the card offers their undo and nothing that could apply them again.
        primaryActionButton = makeButton (appliedUndoLabel, { Palette::trackBackground, Palette::primaryText }, 11.5,
                                          {}, false);
        // The local copy keeps the running function alive if it stores a new undo. Without an undo
        // function the click does nothing.
        primaryActionButton->onClick = [this]
        {
            if (auto undo = appliedUndo)
                undo();
        };
        addAndMakeVisible (*primaryActionButton);
        return;
    }

    makeActionButton (primaryActionButton, primary, Palette::accent, &ChatMessageCard::onPrimaryAction);
    makeActionButton (secondaryActionButton, secondary, Palette::trackBackground, &ChatMessageCard::onSecondaryAction);
    makeActionButton (tertiaryActionButton, tertiary, raisedFace, &ChatMessageCard::onTertiaryAction);
}

// Takes a pointer to the callback member, not its value, so a callback that the panel sets or
// replaces after the button was made still applies. The constructor depends on this, as it makes
// buttons before a callback can be set. An empty label leaves the slot as it is.
void PromptPanel::ChatMessageCard::makeActionButton (std::unique_ptr<juce::TextButton>& slot, const juce::String& label,
                                                     juce::uint32 face, std::function<void()> ChatMessageCard::* callback)
{
    if (label.isEmpty())
        return;

    slot = makeButton (label, { face, Palette::primaryText }, 11.5, {}, false);
    slot->onClick = [this, callback]
    {
        // a copy, so that the callback may replace itself
        if (auto action = this->*callback)
            action();
    };
    addAndMakeVisible (*slot);
}

void PromptPanel::ChatMessageCard::relabelActionButtons (const juce::String& primary, const juce::String& secondary,
                                                         const juce::String& tertiary)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An existing button changes only its text and keeps its colour and handler; the face counts
    // only for a new one. Labels "Apply", "" and "" on a card with two buttons rename the first
    // and delete the second.
    const auto relabel = [this] (std::unique_ptr<juce::TextButton>& slot, const juce::String& label, juce::uint32 face,
                                 std::function<void()> ChatMessageCard::* callback)
    {
        if (label.isEmpty())
            slot.reset();
        else if (slot != nullptr)
            slot->setButtonText (label);
        else
            makeActionButton (slot, label, face, callback);
    };

    relabel (primaryActionButton, primary, Palette::accent, &ChatMessageCard::onPrimaryAction);
    relabel (secondaryActionButton, secondary, Palette::trackBackground, &ChatMessageCard::onSecondaryAction);
    relabel (tertiaryActionButton, tertiary, raisedFace, &ChatMessageCard::onTertiaryAction);
    resized();
    repaint();
}

// The work is split in two. The flag and the undo are stored at once, so a setActionButtons call
// that comes before the posted message already gives the undo button; the swap of the buttons
// waits for the message.
void PromptPanel::ChatMessageCard::markActionsApplied (const juce::String& undoLabel, std::function<void()> undo)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    actionsApplied = true;
    appliedUndoLabel = undoLabel.isNotEmpty() ? undoLabel : juce::String ("Undo");
    appliedUndo = std::move (undo);
    // These may be cleared while one of them is running, because the click handler calls a copy.
    onPrimaryAction = onSecondaryAction = onTertiaryAction = nullptr;

    // This may run inside the click of one of these buttons: they go dead now and are replaced
    // once the click has finished.
    for (auto* b : { primaryActionButton.get(), secondaryActionButton.get(), tertiaryActionButton.get() })
        if (b != nullptr)
            b->setEnabled (false);

    // The card may be deleted before the message is delivered, hence the SafePointer instead of a
    // plain this.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ChatMessageCard> (this)]
    {
        if (safeThis == nullptr)
            return;

        // With actionsApplied set, the empty labels are ignored and the undo button is made.
        safeThis->setActionButtons ({}, {}, {});

        if (safeThis->onLayoutChanged)
            safeThis->onLayoutChanged();

        safeThis->resized();
        safeThis->repaint();
    });
}

// Revert comes last, and actionComponents hands this order on to the layout. Empty slots are left
// out, so the list holds no null pointers; disabled buttons are included.
juce::Array<juce::TextButton*> PromptPanel::ChatMessageCard::getActionButtons() const
{
    juce::Array<juce::TextButton*> buttons;

    for (auto* b : { primaryActionButton.get(), secondaryActionButton.get(), tertiaryActionButton.get(),
                     revertButton.get() })
        if (b != nullptr)
            buttons.add (b);

    return buttons;
}

//==============================================================================
void PromptPanel::ChatMessageCard::setRevertAction (std::function<void()> revert)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // This can be called again after a revert: the button is enabled anew and its next click runs
    // the new function.
    onRevert = std::move (revert);
    showRevertButton ("Revert", revertFace, true,
                      "Restore MIDI and Master WAV from before this regeneration");
}

void PromptPanel::ChatMessageCard::setRevertUnavailable (const juce::String& tooltip)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    onRevert = nullptr;
    showRevertButton ("Revert", Palette::trackBackground, false, tooltip);
}

// Shows the end state without running a callback, unlike markReverted, which is what the click
// does.
void PromptPanel::ChatMessageCard::showReverted()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    onRevert = nullptr;
    showRevertButton ("Reverted", Palette::trackBackground, false, {});
}

// One button serves all the Revert states. Its click is set once, to markReverted, but label,
// tooltip, look and enabled state are set on each call, since an existing button still shows the
// previous state.
void PromptPanel::ChatMessageCard::showRevertButton (const juce::String& label, juce::uint32 face, bool enabled,
                                                     const juce::String& tooltip)
{
    const ButtonLook look { face, enabled ? Palette::primaryText : Palette::secondaryText };

    if (revertButton == nullptr)
    {
        revertButton = makeButton (label, look, 11.5, tooltip, false);
        revertButton->onClick = [this] { markReverted(); };
        addAndMakeVisible (*revertButton);
    }

    revertButton->setButtonText (label);
    revertButton->setTooltip (tooltip);
    applyLook (*revertButton, look);
    revertButton->setEnabled (enabled);
    revertButton->setVisible (true);
    resized();
    repaint();
}

// The button is disabled before onRevert is called, so a second call returns at the first test and
// the revert does not run twice. The button itself is kept, because this runs inside its click.
void PromptPanel::ChatMessageCard::markReverted()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (revertButton == nullptr || ! revertButton->isEnabled())
        return;

    revertButton->setEnabled (false);
    revertButton->setButtonText ("Reverted");
    applyLook (*revertButton, { Palette::trackBackground, Palette::secondaryText });

    if (onRevert)
        onRevert();

    if (onLayoutChanged)
        onLayoutChanged();

    resized();
    repaint();
}

//==============================================================================
void PromptPanel::ChatMessageCard::setDiagnostics (const DiagnosticsReport& report)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    hasDiagnostics = true;
    // Stored before updateRepairButton, which reads the member and not the argument. The badge and
    // summary texts are worked out once here, and a non-empty summary raises the band in
    // computeMetrics from 24 to 39.
    diagnostics = report;
    gateBadgeText = describeDiagnosticsBadge (report);
    diagnosticsSummary = summariseDiagnostics (report);
    updateRepairButton();
    resized();
    repaint();
}

// Repair is offered when the gate failed or faults remain: a passed gate with two faults has the
// button, and so does a failed gate with an empty fault list.
void PromptPanel::ChatMessageCard::updateRepairButton()
{
    if (diagnostics.hardGatePassed && diagnostics.faults.empty())
    {
        repairButton.reset();
        return;
    }

    if (repairButton == nullptr)
    {
        repairButton = makeButton ("Repair",
                                   { diagnostics.hardGatePassed ? revertFace : 0xffcb372d, Palette::primaryText }, 0.0,
                                   "1-click surgical repair for verifier diagnostic faults", false);
        repairButton->onClick = [this]
        {
            if (auto repair = onRepair)
                repair();
        };
        addChildComponent (*repairButton);
    }

    repairButton->setVisible (true);
}

// Turns the card into role 4, whatever role it was made with. hasProposal makes computeMetrics
// reserve room for the change lines and the scores.
void PromptPanel::ChatMessageCard::setGenrePackProposal (const GenrePackProposal& newProposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    role = 4;
    hasProposal = true;
    proposal = newProposal;
    headerText = formatProposalTitle (proposal);
    // The summary starts a line of its own after the evidence; when it is empty, no line break is
    // added.
    setBodyText (formatProposalEvidence (proposal)
                 + (proposal.summary.isNotEmpty() ? "\n" + proposal.summary : juce::String()));
    setActionButtons ("Approve & Promote", "Reject", "Rollback");

    const bool pending = isProposalPending (proposal);

    // On a card whose actions were applied, setActionButtons makes just the undo button. Asking
    // for all three slots keeps that button from getting the look and state meant for Approve.
    if (primaryActionButton != nullptr && secondaryActionButton != nullptr && tertiaryActionButton != nullptr)
    {
        applyLook (*primaryActionButton, { pending ? 0xff3f9142 : Palette::trackBackground, Palette::primaryText });
        primaryActionButton->setEnabled (pending);
        applyLook (*secondaryActionButton, { pending ? 0xffbb3329 : Palette::trackBackground, Palette::primaryText });
        secondaryActionButton->setEnabled (pending);
        // Rollback stays enabled after the decision, when the other two are switched off.
        applyLook (*tertiaryActionButton, { Palette::trackBackground, Palette::primaryText });
        tertiaryActionButton->setEnabled (true);
    }

    resized();
    repaint();
}

//==============================================================================
void PromptPanel::ChatMessageCard::enableFeedback (const std::vector<ChatSongSection>& sections,
                                                   const juce::StringArray& roleNames)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Set first, because while it is false setTrackRoles and setSongSections only store their
    // lists and build no chips.
    feedbackEnabled = true;

    // Fills a slot once. When enableFeedback is called again, the newly made button is discarded
    // and the old one stays with its toggle state; the critique editor is likewise kept with its
    // text, and only the chips are built anew.
    const auto add = [this] (std::unique_ptr<juce::TextButton>& slot, std::unique_ptr<juce::TextButton> made,
                             bool visible, std::function<void()> click)
    {
        if (slot != nullptr)
            return;

        slot = std::move (made);
        slot->onClick = std::move (click);

        if (visible)
            addAndMakeVisible (*slot);
        else
            addChildComponent (*slot);
    };

    add (likeButton,
         makeButton ("Like", { Palette::trackBackground, Palette::primaryText, 0xff429845, 0xffffffff }, 0.0,
                     "Like this generation (records positive preference)", true),
         true, [this] { ratingClicked (1); });
    add (dislikeButton,
         makeButton ("Dislike", { Palette::trackBackground, Palette::primaryText, 0xffd43a2e, 0xffffffff }, 0.0,
                     "Dislike this generation (records negative preference and opens critique)", true),
         true, [this] { ratingClicked (-1); });
    add (critiqueButton,
         makeButton ("Critique", { Palette::trackBackground, Palette::primaryText, 0xffd49840, 0xff000000 }, 0.0,
                     "Expand section/track highlight chips and Markdown critique editor", true),
         true,
         [this]
         {
             if (! feedbackEnabled)
                 return;

             // The click has already flipped the toggle, so its state is the wanted one.
             // onLayoutChanged comes before resized so that the controls are placed for the height
             // the owner may just have given the card.
             feedbackExpanded = critiqueButton->getToggleState();
             updateFeedbackVisibility();

             if (onLayoutChanged)
                 onLayoutChanged();

             resized();
             repaint();
         });

    if (critiqueEditor == nullptr)
    {
        critiqueEditor = std::make_unique<juce::TextEditor>();
        critiqueEditor->setMultiLine (true, true);
        critiqueEditor->setReturnKeyStartsNewLine (true);
        critiqueEditor->setScrollbarsShown (true);
        critiqueEditor->setFont (juce::Font (11.5f));
        critiqueEditor->setTextToShowWhenEmpty ("Markdown critique (e.g. higher chorus hook, simpler intro drums)...",
                                                juce::Colour (Palette::secondaryText));
        critiqueEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (Palette::fieldBackground));
        critiqueEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (Palette::fieldOutline));
        critiqueEditor->setColour (juce::TextEditor::textColourId, juce::Colour (Palette::primaryText));
        addChildComponent (*critiqueEditor);
    }

    add (savePreferenceButton,
         makeButton ("Save Preference", { Palette::trackBackground, Palette::primaryText }, 0.0,
                     "Save highlighted critique & Markdown opinion to producer memory", false),
         false, [this] { sendPreference (false); });
    add (saveAndRepairButton,
         makeButton ("Save & Repair MIDI", { Palette::accent, 0xffffffff }, 0.0,
                     "Regenerate highlighted MIDI song sections/tracks (for neural audio stems, click Refine in the "
                     "Stem Inspector)",
                     false),
         false, [this] { sendPreference (true); });

    // Both calls end in rebuildChips, which calls onLayoutChanged, so it is not called again here.
    setTrackRoles (roleNames);
    setSongSections (sections);
    updateFeedbackVisibility();
    resized();
    repaint();
}

// The signal is 1 for Like and -1 for Dislike, and a rating of 0 means neither. Clicking Like
// gives 1, clicking Dislike then gives -1 and switches Like off, and a second click on Dislike
// goes back to 0 without a callback.
void PromptPanel::ChatMessageCard::ratingClicked (int signal)
{
    auto* clicked = signal > 0 ? likeButton.get() : dislikeButton.get();
    auto* other = signal > 0 ? dislikeButton.get() : likeButton.get();

    // Switching either off reports nothing; the two are never on together.
    if (! clicked->getToggleState())
    {
        rating = 0;
        return;
    }

    rating = signal;
    // A notification would run the other button's click handler, which would find its toggle off
    // and set the rating back to 0.
    other->setToggleState (false, juce::dontSendNotification);

    if (auto changed = onRatingChanged)
        changed (signal);
}

void PromptPanel::ChatMessageCard::setTrackRoles (const juce::StringArray& roleNames)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackRoles.clear();

    // Names are trimmed first and compared with case, so " Bass", "Bass" and "" leave the single
    // entry "Bass".
    for (const auto& name : roleNames)
        if (const auto role = name.trim(); role.isNotEmpty() && ! trackRoles.contains (role))
            trackRoles.add (role);

    // Role chips are offered even when no usable name was given.
    if (trackRoles.isEmpty())
        trackRoles = { "Drums", "Bass", "Keys", "Lead" };

    if (! feedbackEnabled)
        return;

    juce::StringArray tooltips;

    for (const auto& role : trackRoles)
        tooltips.add ("Highlight track role: " + role);

    rebuildChips (roleChips, trackRoles, tooltips, 0xff00b893, false);
}

void PromptPanel::ChatMessageCard::setSongSections (const std::vector<ChatSongSection>& sections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    songSections.clear();

    // A section counts as a repeat only when its trimmed name and both bars agree: "Verse" at 1-8
    // and "Verse" at 17-24 both stay. Sections with a blank name are dropped.
    for (const auto& section : sections)
    {
        const auto name = section.name.trim();

        if (name.isEmpty())
            continue;

        const bool seen = std::any_of (songSections.begin(), songSections.end(), [&] (const ChatSongSection& s)
                                       { return s.name.trim() == name && s.startBar == section.startBar
                                                && s.endBar == section.endBar; });

        if (! seen)
            songSections.push_back (section);
    }

    if (! feedbackEnabled)
        return;

    juce::StringArray texts, tooltips;

    // One text per stored section, in the same order, because collectFeedbackSelections pairs
    // chips and sections by index.
    for (const auto& section : songSections)
    {
        texts.add (section.name);
        tooltips.add ("Highlight " + section.name + " (Bars " + juce::String (section.startBar) + "-"
                      + juce::String (section.endBar) + ")");
    }

    rebuildChips (sectionChips, texts, tooltips, 0xffffb74d, true);
}

void PromptPanel::ChatMessageCard::refreshSectionChips()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (songSections.empty())
        return;

    const auto sections = songSections; // setSongSections empties the member before it reads its argument
    setSongSections (sections);
}

// The texts and tooltips are read with one index, so both lists need the same length. The old
// chips are deleted, so this must not run inside a chip's own click.
void PromptPanel::ChatMessageCard::rebuildChips (juce::OwnedArray<juce::TextButton>& chips, const juce::StringArray& texts,
                                                 const juce::StringArray& tooltips, juce::uint32 onColour,
                                                 bool sectionStyle)
{
    // The selection survives a rebuild by its text.
    juce::StringArray selected;

    for (auto* chip : chips)
        if (chip->getToggleState())
            selected.add (chip->getButtonText());

    chips.clear();

    for (int i = 0; i < texts.size(); ++i)
    {
        auto* chip = chips.add (makeButton (texts[i], { Palette::trackBackground, Palette::secondaryText, onColour, 0xff000000 },
                                            sectionStyle ? 11.0 : 0.0, tooltips[i], true)
                                    .release());
        // Restored without a notification and before onClick is set, so a rebuild does not report
        // a highlight change.
        chip->setToggleState (selected.contains (texts[i]), juce::dontSendNotification);
        chip->onClick = [this] { chipClicked(); };
        // Added hidden; updateFeedbackVisibility below shows the chips if Critique is open.
        addChildComponent (chip);
    }

    updateFeedbackVisibility();

    if (onLayoutChanged)
        onLayoutChanged();

    resized();
    repaint();
}

// Like, Dislike and Critique are left alone, so their row stays when the rest is folded away.
// Hiding a control keeps its toggle state or text for the next opening. Callers run resized
// afterwards, because resized places these controls only while feedback is expanded.
void PromptPanel::ChatMessageCard::updateFeedbackVisibility()
{
    const bool show = feedbackEnabled && feedbackExpanded;

    for (auto* chip : sectionChips)
        chip->setVisible (show);

    for (auto* chip : roleChips)
        chip->setVisible (show);

    for (juce::Component* c : { (juce::Component*) critiqueEditor.get(), (juce::Component*) savePreferenceButton.get(),
                                (juce::Component*) saveAndRepairButton.get() })
        if (c != nullptr)
            c->setVisible (show);
}

// The section names and bar ranges stay parallel: entry i of one belongs to entry i of the other.
// A selected "Chorus" with startBar 9 and endBar 16 adds that name and the range {9, 16}. The
// lists are emptied first, so they come back empty when no chip is on.
void PromptPanel::ChatMessageCard::collectFeedbackSelections (juce::StringArray& sectionNames, BarRanges& barRanges,
                                                              juce::StringArray& roleNames) const
{
    sectionNames.clear();
    barRanges.clear();
    roleNames.clear();

    for (int i = 0; i < sectionChips.size() && i < (int) songSections.size(); ++i)
    {
        if (sectionChips[i]->getToggleState())
        {
            sectionNames.add (songSections[(size_t) i].name);
            barRanges.push_back ({ songSections[(size_t) i].startBar, songSections[(size_t) i].endBar });
        }
    }

    // Roles need no index, since the chip's text is the role name itself.
    for (auto* chip : roleChips)
        if (chip->getToggleState())
            roleNames.add (chip->getButtonText());
}

// Reports the whole selection on each click, not just the change, so switching off the last chip
// sends three empty lists.
void PromptPanel::ChatMessageCard::chipClicked()
{
    if (! onHighlightChanged)
        return;

    juce::StringArray sections, roles;
    BarRanges ranges;
    collectFeedbackSelections (sections, ranges, roles);
    auto changed = onHighlightChanged;
    changed (sections, ranges, roles);
}

// No rating, critique or selection is required: untouched controls send 0, an empty text and empty
// lists. With Dislike on and the chips "Chorus" and "Bass" selected, the callback gets -1, the
// trimmed critique, {"Chorus"}, its bars and {"Bass"}. The editor and the toggles are left as they
// are.
void PromptPanel::ChatMessageCard::sendPreference (bool repair)
{
    // This is a copy of the chosen member, so the callback may replace itself while it runs.
    auto callback = repair ? onSaveAndRepair : onSavePreference;

    if (! feedbackEnabled || ! callback)
        return;

    juce::StringArray sections, roles;
    BarRanges ranges;
    collectFeedbackSelections (sections, ranges, roles);
    const auto critique = critiqueEditor != nullptr ? critiqueEditor->getText().trim() : juce::String();
    callback (rating, critique, sections, ranges, roles);
}
