#pragma once

#include "ui/prompt/PromptPanel.h"

/** The heights a chat card needs at one width; fields a card does not use stay 0. */
struct ChatCardMetrics
{
    int contentWidth = 0;
    int headerTop = 6, headerHeight = 16, bodyTop = 22;
    int bodyHeight = 0, bodyBottom = 0, bodyGap = 4;
    int detailBoxTop = 0, detailBoxHeight = 0, detailBoxBottom = 0;
    int totalHeight = 48;
};

/** One message of the agent chat: a user message (role 0), an agent reply (1), a system note (2),
    the welcome card (3) or a genre-pack proposal (4). It paints its frame and texts, owns its
    buttons, measures its own height and reports clicks through callbacks the panel sets. */
class PromptPanel::ChatMessageCard : public juce::Component
{
public:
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
    std::function<void (const juce::StringArray&, const std::vector<juce::Range<int>>&, const juce::StringArray&)>
        onHighlightChanged;
    std::function<void (int, const juce::String&, const juce::StringArray&, const std::vector<juce::Range<int>>&,
                        const juce::StringArray&)>
        onSavePreference, onSaveAndRepair;

    /** Streamed text; the first replaces a placeholder body, memory blocks go once complete. */
    void appendStreamText (const juce::String& delta);
    /** Ends streaming; an empty header or body keeps the old one, the detail is always replaced. */
    void updateContent (const juce::String& header, const juce::String& body, const juce::String& detail,
                        const juce::String& primaryLabel, const juce::String& secondaryLabel,
                        const juce::String& tertiaryLabel);
    void setActionButtons (const juce::String& primary, const juce::String& secondary, const juce::String& tertiary);
    void setRevertAction (std::function<void()> revert);
    void markReverted();

    ChatCardMetrics computeMetrics (int width) const;
    double getAgeSeconds() const;

    int getRole() const noexcept { return role; }
    const juce::String& getHeaderText() const noexcept { return headerText; }
    const juce::String& getBodyText() const noexcept { return bodyText; }
    const juce::String& getDetailText() const noexcept { return detailText; }
    const juce::String& getRequestId() const noexcept { return requestId; }
    bool isStreamingTurn() const noexcept { return isStreaming; }
    /** The action buttons and Revert that exist, in order. */
    juce::Array<juce::TextButton*> getActionButtons() const;
    juce::TextButton* getRevertButton() const noexcept { return revertButton.get(); }
    juce::OwnedArray<juce::TextButton>& getSuggestionButtons() noexcept { return suggestionButtons; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int role = 1;
    juce::String headerText, bodyText, detailText, usageLine, requestId;
    juce::int64 createdAtMs = 0;
    bool isStreaming = false, isPlaceholderBody = false;
    std::unique_ptr<juce::TextButton> revertButton;
    std::unique_ptr<juce::TextButton> primaryActionButton, secondaryActionButton, tertiaryActionButton;
    juce::OwnedArray<juce::TextButton> suggestionButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatMessageCard)
};
