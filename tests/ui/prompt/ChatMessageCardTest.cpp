#include "ui/prompt/ChatMessageCard.h"

#include <gtest/gtest.h>

using Card = PromptPanel::ChatMessageCard;

TEST (ChatMessageCard, AStreamingCardReplacesItsPlaceholderAndDropsMemoryBlocksOnceClosed)
{
    Card card (1, "Orvane Agent", "Thinking...", {}, {}, {}, "req1");
    EXPECT_TRUE (card.isStreamingTurn());

    card.appendStreamText ("Try a ");
    EXPECT_EQ (card.getBodyText(), "Try a ");

    card.appendStreamText ("[memory: likes");
    EXPECT_EQ (card.getBodyText(), "Try a [memory: likes");
    card.appendStreamText (" tape] slower groove");
    EXPECT_EQ (card.getBodyText(), "Try a slower groove");

    card.updateContent ({}, {}, "detail", {}, {}, {});
    EXPECT_FALSE (card.isStreamingTurn());
    EXPECT_EQ (card.getBodyText(), "Try a slower groove");
    EXPECT_TRUE (card.getRequestId().isEmpty());

    // a user's own words keep their brackets
    Card user (0, "You", "remember [memory: this]", "[memory:x]", {}, {}, {});
    EXPECT_EQ (user.getBodyText(), "remember [memory: this]");
    EXPECT_EQ (user.getDetailText(), "");
}

TEST (ChatMessageCard, HeightsFollowTheTextsAndButtons)
{
    Card empty (2, {}, {}, {}, {}, {}, {});
    EXPECT_EQ (empty.computeMetrics (300).totalHeight, 48);
    EXPECT_EQ (empty.computeMetrics (130).contentWidth, 120);
    EXPECT_EQ (empty.computeMetrics (150).contentWidth, 126);

    Card note (2, "Note", "One line", {}, {}, {}, {});
    Card withButtons (2, "Note", "One line", {}, "New Variation", "Use in Composer", {});
    Card longer (2, "Note", juce::String::repeatedString ("many words here ", 30), {}, {}, {}, {});
    EXPECT_GT (withButtons.computeMetrics (300).totalHeight, note.computeMetrics (300).totalHeight);
    EXPECT_GT (longer.computeMetrics (300).totalHeight, note.computeMetrics (300).totalHeight);
    EXPECT_GT (longer.computeMetrics (200).totalHeight, longer.computeMetrics (400).totalHeight);
}

TEST (ChatMessageCard, RevertWorksOnceUntilOfferedAgain)
{
    Card card (2, "Section Regenerated", "bars 5-8", {}, {}, {}, {});
    int reverts = 0, layouts = 0;
    card.onLayoutChanged = [&layouts] { ++layouts; };
    card.setRevertAction ([&reverts] { ++reverts; });
    card.setSize (300, card.computeMetrics (300).totalHeight);

    auto* revert = card.getRevertButton();
    ASSERT_NE (revert, nullptr);
    EXPECT_TRUE (card.getLocalBounds().contains (revert->getBounds()));
    revert->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    card.markReverted();
    EXPECT_EQ (reverts, 1);
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (revert->getButtonText(), "Reverted");
    EXPECT_FALSE (revert->isEnabled());

    card.setRevertAction ([&reverts] { reverts += 10; });
    EXPECT_TRUE (revert->isEnabled());
    EXPECT_EQ (revert->getButtonText(), "Revert");
}
