#pragma once

#include "backend/AgentToolActivity.h"
#include "backend/LlmUsage.h"
#include "ui/prompt/ChatSongSection.h"
#include "ui/prompt/PromptPanel.h"

#include <vector>

/** The heights a chat card needs at one width; fields a card does not use stay 0. */
struct ChatCardMetrics
{
    int contentWidth = 0;
    int headerTop = 6, headerHeight = 16, bodyTop = 22;
    int bodyHeight = 0, bodyBottom = 0, bodyGap = 4;
    int toolToggleTop = 0, toolBoxTop = 0, toolBoxHeight = 0;
    int detailBoxTop = 0, detailBoxHeight = 0, detailBoxBottom = 0;
    int badgeTop = 0;
    int totalHeight = 48;
};

/** One message of the agent chat: a user message (role 0), an agent reply (1), a system note (2),
    the welcome card (3) or a genre-pack proposal (4). It paints its frame and texts, owns its
    buttons, measures its own height and reports clicks through callbacks the panel sets; it never
    acts on the project itself. Message thread only. */
class PromptPanel::ChatMessageCard : public juce::Component
{
public:
    using BarRanges = std::vector<juce::Range<int>>;

    ChatMessageCard (int role,
                     const juce::String& header,
                     const juce::String& body,
                     const juce::String& detail,
                     const juce::String& primaryLabel,
                     const juce::String& secondaryLabel,
                     const juce::String& requestId);
    ~ChatMessageCard() override;

    std::function<void()> onPrimaryAction, onSecondaryAction, onTertiaryAction;
    std::function<void()> onRepair, onRevert, onLayoutChanged;
    std::function<void (int)> onRatingChanged;
    std::function<void (const juce::StringArray&, const BarRanges&, const juce::StringArray&)> onHighlightChanged;
    std::function<void (int, const juce::String&, const juce::StringArray&, const BarRanges&, const juce::StringArray&)>
        onSavePreference, onSaveAndRepair;

    //==============================================================================
    /** Streamed text; the first replaces a placeholder body, memory blocks go once complete. */
    void appendStreamText (const juce::String& delta);
    /** Ends streaming; an empty header or body keeps the old one, the detail is always replaced. */
    void updateContent (const juce::String& header, const juce::String& body, const juce::String& detail,
                        const juce::String& primaryLabel, const juce::String& secondaryLabel,
                        const juce::String& tertiaryLabel);
    /** Adds text at the end of the body (an empty text changes nothing). */
    void appendBodyLines (const juce::String& text);
    void setUsageLine (const LlmUsage& usage);
    void setToolActivities (const std::vector<AgentToolActivity>& activities);
    /** The verifier's gate badge, its summary and the Repair button when there is anything to repair. */
    void setDiagnostics (const DiagnosticsReport& report);
    void setAuditLine (const juce::String& line);
    /** Makes this a proposal card with Approve & Promote, Reject (both only while pending) and Rollback. */
    void setGenrePackProposal (const GenrePackProposal& proposal);

    /** Replaces the three action buttons; an empty label makes none. Once the card's actions
        were applied it keeps only its Undo button, whatever it is given. */
    void setActionButtons (const juce::String& primary, const juce::String& secondary, const juce::String& tertiary);
    /** New labels for the action buttons, kept in place so that one may be relabelled inside its
        own click; an empty label removes a button (never the one being clicked). */
    void relabelActionButtons (const juce::String& primary, const juce::String& secondary, const juce::String& tertiary);
    /** The card's DAW actions were applied: from now on it offers only `undoLabel`, which calls `undo`. */
    void markActionsApplied (const juce::String& undoLabel, std::function<void()> undo);

    void setRevertAction (std::function<void()> revert);
    void markReverted();
    /** Revert shown but disabled, the tooltip saying why. */
    void setRevertUnavailable (const juce::String& tooltip);
    /** Revert shown as already done. */
    void showReverted();

    /** Like, Dislike and Critique, with the highlight chips, critique editor and save buttons behind Critique. */
    void enableFeedback (const std::vector<ChatSongSection>& sections, const juce::StringArray& roleNames);
    void setSongSections (const std::vector<ChatSongSection>& sections);
    /** Builds the section chips again from the sections the card carries; nothing when it carries none. */
    void refreshSectionChips();
    void setTrackRoles (const juce::StringArray& roleNames);
    void collectFeedbackSelections (juce::StringArray& sectionNames, BarRanges& barRanges,
                                    juce::StringArray& roleNames) const;

    ChatCardMetrics computeMetrics (int width) const;
    double getAgeSeconds() const;

    //==============================================================================
    int getRole() const noexcept { return role; }
    const juce::String& getHeaderText() const noexcept { return headerText; }
    const juce::String& getBodyText() const noexcept { return bodyText; }
    const juce::String& getDetailText() const noexcept { return detailText; }
    const juce::String& getUsageLine() const noexcept { return usageLine; }
    const juce::String& getGateBadgeText() const noexcept { return gateBadgeText; }
    const juce::String& getDiagnosticsSummary() const noexcept { return diagnosticsSummary; }
    const juce::String& getAuditLine() const noexcept { return auditLine; }
    const juce::String& getRequestId() const noexcept { return requestId; }
    /** Live: still waiting for the reply of its request. */
    bool isStreamingTurn() const noexcept { return isStreaming; }
    bool showsPlaceholder() const noexcept { return isPlaceholderBody; }
    bool hasDiagnosticsReport() const noexcept { return hasDiagnostics; }
    const GenrePackProposal& getProposal() const noexcept { return proposal; }
    int getRating() const noexcept { return rating; }
    bool isFeedbackEnabled() const noexcept { return feedbackEnabled; }
    bool isFeedbackExpanded() const noexcept { return feedbackExpanded; }
    const std::vector<ChatSongSection>& getSongSections() const noexcept { return songSections; }
    const std::vector<AgentToolActivity>& getToolActivities() const noexcept { return toolActivities; }
    /** The action buttons and Revert that exist, in order. */
    juce::Array<juce::TextButton*> getActionButtons() const;
    juce::TextButton* getRevertButton() const noexcept { return revertButton.get(); }
    juce::TextButton* getRepairButton() const noexcept { return repairButton.get(); }
    juce::TextButton* getToolActivityToggle() const noexcept { return toolActivityToggle.get(); }
    juce::TextButton* getLikeButton() const noexcept { return likeButton.get(); }
    juce::TextButton* getDislikeButton() const noexcept { return dislikeButton.get(); }
    juce::TextButton* getCritiqueButton() const noexcept { return critiqueButton.get(); }
    juce::TextButton* getSavePreferenceButton() const noexcept { return savePreferenceButton.get(); }
    juce::TextButton* getSaveAndRepairButton() const noexcept { return saveAndRepairButton.get(); }
    juce::TextEditor* getCritiqueEditor() const noexcept { return critiqueEditor.get(); }
    const juce::OwnedArray<juce::TextButton>& getSectionChips() const noexcept { return sectionChips; }
    const juce::OwnedArray<juce::TextButton>& getRoleChips() const noexcept { return roleChips; }
    juce::OwnedArray<juce::TextButton>& getSuggestionButtons() noexcept { return suggestionButtons; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct TextHeightCache
    {
        int width = -1, height = 0;
    };

    void refreshToolActivityToggle();
    void showRevertButton (const juce::String& label, juce::uint32 face, bool enabled, const juce::String& tooltip);
    void makeActionButton (std::unique_ptr<juce::TextButton>& slot, const juce::String& label, juce::uint32 face,
                           std::function<void()> ChatMessageCard::* callback);
    void updateRepairButton();
    void updateFeedbackVisibility();
    void rebuildChips (juce::OwnedArray<juce::TextButton>& chips, const juce::StringArray& texts,
                       const juce::StringArray& tooltips, juce::uint32 onColour, bool sectionStyle);
    void chipClicked();
    void ratingClicked (int signal);
    void sendPreference (bool repair);
    void setBodyText (const juce::String& text);
    int proposalLineCount() const;
    void paintTools (juce::Graphics&, int x0, int cw, int& y, int& remaining) const;
    void paintStatusLines (juce::Graphics&, int x0, int cw, int& y, int& remaining) const;
    juce::Array<juce::Component*> feedbackRowButtons() const;
    juce::Array<juce::Component*> saveButtons() const;
    juce::Array<juce::Component*> actionComponents() const;

    int role = 1;
    juce::String headerText, bodyText, detailText, usageLine, requestId;
    juce::int64 createdAtMs = 0;
    bool isStreaming = false, isPlaceholderBody = false, toolActivitiesExpanded = false, hasDiagnostics = false;
    DiagnosticsReport diagnostics;
    juce::String gateBadgeText, diagnosticsSummary, auditLine;
    bool hasProposal = false;
    GenrePackProposal proposal;
    std::vector<AgentToolActivity> toolActivities;
    bool actionsApplied = false;
    juce::String appliedUndoLabel;
    std::function<void()> appliedUndo;

    // Texts are measured once per width; a streamed body is laid out again only when it changed.
    mutable TextHeightCache bodyHeightCache, detailHeightCache;
    mutable juce::TextLayout bodyLayout;
    mutable int bodyLayoutWidth = -1;

    std::unique_ptr<juce::TextButton> toolActivityToggle, repairButton, revertButton;
    std::unique_ptr<juce::TextButton> primaryActionButton, secondaryActionButton, tertiaryActionButton;
    juce::OwnedArray<juce::TextButton> suggestionButtons;

    bool feedbackEnabled = false, feedbackExpanded = false;
    int rating = 0;
    std::vector<ChatSongSection> songSections;
    juce::StringArray trackRoles;
    std::unique_ptr<juce::TextButton> likeButton, dislikeButton, critiqueButton;
    juce::OwnedArray<juce::TextButton> sectionChips, roleChips;
    std::unique_ptr<juce::TextEditor> critiqueEditor;
    std::unique_ptr<juce::TextButton> savePreferenceButton, saveAndRepairButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatMessageCard)
};
