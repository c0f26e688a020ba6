/*
 * Keeps one chat card's texts and turns them into a height and child positions. The text setters
 * change a string and drop its cached measurement. computeMetrics then adds up the bands from the
 * top for a given width, while resized takes the tool toggle and Repair from those metrics and
 * places the other controls upwards from the card's real bottom edge. Both walks must reserve the
 * same pixels for a band, so a size changed in one has to change in the other. Setters that do not
 * call onLayoutChanged leave it to their caller to give the card its new height.
 */
#include "ui/prompt/ChatMessageCard.h"

#include "ui/Palette.h"
#include "ui/prompt/ChatCardLabels.h"
#include "ui/prompt/ChatCardText.h"
#include "ui/prompt/PromptText.h"
#include "util/ThreadChecks.h"

// The card's content, its height and where its children go. Its buttons and their clicks are in
// ChatMessageCardActions.cpp, its painting in ChatMessageCardPaint.cpp.

namespace
{
// Recognises waiting texts by their wording, case-sensitively: the first must match as a whole,
// the second only at its start.
bool hasPlaceholderText (const juce::String& body)
{
    return body == "Thinking..." || body.startsWith ("Connecting to ");
}

/** The content column of a card W wide: x0 and its width. */
std::pair<int, int> contentColumn (int width)
{
    // Width 300 gives inner 280 and the column {14, 276}; width 22 gives inner 2 and {12, 0}. The
    // clamps keep the column's width from going negative.
    const int inner = juce::jmax (0, width - 20);
    return { 10 + juce::jmin (4, inner), inner - juce::jmin (4, inner) };
}
} // namespace

// A non-empty request id makes the card live from the start, and an empty body then counts as a
// placeholder too. A user's own text (role 0) keeps its memory tags, but the detail is stripped
// for every role. The callbacks are still unset here, which works because the buttons look them up
// at click time.
PromptPanel::ChatMessageCard::ChatMessageCard (int cardRole,
                                               const juce::String& header,
                                               const juce::String& body,
                                               const juce::String& detail,
                                               const juce::String& primaryLabel,
                                               const juce::String& secondaryLabel,
                                               const juce::String& turnRequestId)
    : role (cardRole),
      headerText (header),
      bodyText (cardRole != 0 ? stripMemoryTags (body) : body),
      detailText (stripMemoryTags (detail)),
      requestId (turnRequestId),
      createdAtMs (juce::Time::currentTimeMillis())
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (requestId.isNotEmpty())
    {
        isStreaming = true;
        isPlaceholderBody = body.isEmpty() || hasPlaceholderText (body);
    }

    setActionButtons (primaryLabel, secondaryLabel, {});
}

PromptPanel::ChatMessageCard::~ChatMessageCard() = default;

// The height cache and the paint layout are keyed by width alone, so without this reset the same
// width would go on giving the old text's results.
void PromptPanel::ChatMessageCard::setBodyText (const juce::String& text)
{
    bodyText = text;
    bodyHeightCache = {};
    bodyLayoutWidth = -1;
}

// Works on a copy of the body and stores it once at the end. The card only repaints; the caller
// has to lay it out again when the longer text needs more height.
void PromptPanel::ChatMessageCard::appendStreamText (const juce::String& delta)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (delta.isEmpty())
        return;

    auto body = bodyText;

    if (isPlaceholderBody || hasPlaceholderText (body))
    {
        body.clear();
        isPlaceholderBody = false;
    }

    // A block may arrive in pieces: "[memory: likes" stays in the body until a delta brings the
    // "]", and then the whole body is stripped. The bracket is looked for 8 characters on, the
    // length of "[memory:".
    body << delta;

    // A memory block goes only once its closing bracket has arrived.
    if (role != 0)
        if (const int open = body.toLowerCase().indexOf ("[memory:"); open >= 0)
            if (body.indexOfChar (open + 8, ']') >= 0)
                body = stripMemoryTags (body);

    setBodyText (body);
    repaint();
}

// Closes a live turn: the request id goes, so the card no longer counts as waiting for it. An
// empty body leaves the streamed text standing, while an empty detail removes the detail box. A
// changed height is not reported through onLayoutChanged.
void PromptPanel::ChatMessageCard::updateContent (const juce::String& header, const juce::String& body,
                                                  const juce::String& detail, const juce::String& primaryLabel,
                                                  const juce::String& secondaryLabel,
                                                  const juce::String& tertiaryLabel)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    isStreaming = false;
    isPlaceholderBody = false;
    requestId.clear();

    if (header.isNotEmpty())
        headerText = header;

    if (body.isNotEmpty())
        setBodyText (role != 0 ? stripMemoryTags (body) : body);

    detailText = stripMemoryTags (detail);
    // The cache knows only the width, so a new detail at the same width would otherwise get the
    // old height.
    detailHeightCache = {};
    setActionButtons (primaryLabel, secondaryLabel, tertiaryLabel);
    // Called directly because JUCE calls it by itself only when the size changes, and the buttons
    // just made have no bounds yet.
    resized();
    repaint();
}

// Appends the text as given: line breaks have to be in it, and memory tags are not stripped here.
void PromptPanel::ChatMessageCard::appendBodyLines (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (text.isEmpty())
        return;

    setBodyText (bodyText + text);
    resized();
    repaint();

    if (onLayoutChanged)
        onLayoutChanged();
}

void PromptPanel::ChatMessageCard::setUsageLine (const LlmUsage& usage)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    usageLine = formatUsageLine (usage);
    repaint();
}

void PromptPanel::ChatMessageCard::setToolActivities (const std::vector<AgentToolActivity>& activities)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (&activities != &toolActivities)
        toolActivities = activities;

    refreshToolActivityToggle();
    repaint();
}

// Makes the toggle once and afterwards only changes its label, so the toggle's own click can call
// this without deleting the button it runs in.
void PromptPanel::ChatMessageCard::refreshToolActivityToggle()
{
    if (toolActivities.empty())
        return;

    if (toolActivityToggle == nullptr)
    {
        toolActivityToggle = std::make_unique<juce::TextButton>();
        toolActivityToggle->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff353536));
        toolActivityToggle->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::secondaryText));
        toolActivityToggle->onClick = [this]
        {
            toolActivitiesExpanded = ! toolActivitiesExpanded;
            refreshToolActivityToggle();

            if (onLayoutChanged)
                onLayoutChanged();

            repaint();
        };
        addAndMakeVisible (*toolActivityToggle);
    }

    const int n = (int) toolActivities.size();
    toolActivityToggle->setButtonText (juce::String (toolActivitiesExpanded ? "v " : "> ") + juce::String (n)
                                       + (n == 1 ? " tool activity" : " tool activities"));
    resized();
}

void PromptPanel::ChatMessageCard::setAuditLine (const juce::String& line)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auditLine = line.trim();
    resized();
    repaint();
}

// The creation time comes from the wall clock, so a clock set back would give a negative age; it
// is held at 0.
double PromptPanel::ChatMessageCard::getAgeSeconds() const
{
    return (double) juce::jmax ((juce::int64) 0, juce::Time::currentTimeMillis() - createdAtMs) / 1000.0;
}

int PromptPanel::ChatMessageCard::proposalLineCount() const
{
    // The proposal record reads "diff_lines" into its changes, as plain-text lines.
    return (int) proposal.fieldChanges.size();
}

//==============================================================================
juce::Array<juce::Component*> PromptPanel::ChatMessageCard::actionComponents() const
{
    juce::Array<juce::Component*> list;

    for (auto* b : getActionButtons())
        list.add (b);

    return list;
}

// The entries are null until enableFeedback has made the buttons, so callers test feedbackEnabled
// first. The same goes for saveButtons.
juce::Array<juce::Component*> PromptPanel::ChatMessageCard::feedbackRowButtons() const
{
    return { likeButton.get(), dislikeButton.get(), critiqueButton.get() };
}

juce::Array<juce::Component*> PromptPanel::ChatMessageCard::saveButtons() const
{
    return { savePreferenceButton.get(), saveAndRepairButton.get() };
}

namespace
{
juce::Array<juce::Component*> componentsOf (const juce::OwnedArray<juce::TextButton>& buttons)
{
    juce::Array<juce::Component*> list;

    for (auto* b : buttons)
        list.add (b);

    return list;
}
} // namespace

// Walks down from the body, with c, d, g and h carrying the lower edge reached so far. It is const
// yet fills the mutable height caches.
ChatCardMetrics PromptPanel::ChatMessageCard::computeMetrics (int width) const
{
    ChatCardMetrics m;
    // Equals contentColumn's width for cards of 144 and wider; below that, texts are still
    // measured for 120.
    m.contentWidth = juce::jmax (120, width - 24);

    if (bodyHeightCache.width != m.contentWidth)
        bodyHeightCache = { m.contentWidth, measureCardTextHeight (bodyText, 12.0f, m.contentWidth) };

    m.bodyHeight = bodyHeightCache.height;
    m.bodyBottom = m.bodyTop + m.bodyHeight;
    m.toolToggleTop = m.bodyBottom + 4;
    int c = m.bodyBottom + 4;

    // With a body 30 high, bodyBottom is 52 and the toggle sits at 56. Two expanded activities put
    // the box at 78 with a height of 6 + 38 = 44, so the next band starts from 122.
    if (! toolActivities.empty())
    {
        c = m.bodyBottom + 26;

        if (toolActivitiesExpanded)
        {
            m.toolBoxTop = c;
            m.toolBoxHeight = 6 + 19 * (int) toolActivities.size();
            c += m.toolBoxHeight;
        }
    }

    if (detailText.isNotEmpty())
    {
        const int detailWidth = juce::jmax (40, m.contentWidth - 12);

        if (detailHeightCache.width != detailWidth)
            detailHeightCache = { detailWidth, measureCardTextHeight (detailText, 11.2f, detailWidth) };

        // A text 20 high makes a box of 30, from c + 3 to c + 33, and the next band begins 3
        // lower, at c + 36.
        const int e = detailHeightCache.height;
        m.detailBoxTop = c + 3;
        m.detailBoxHeight = e + 10;
        m.detailBoxBottom = c + e + 13;
        c += e + 16;
    }

    if (hasDiagnostics)
    {
        m.badgeTop = c + 3;
        c += diagnosticsSummary.isNotEmpty() ? 39 : 24;
    }

    int d = c + (auditLine.isNotEmpty() ? 15 : 0);

    // No more than 8 change lines take room, so a long proposal adds at most 11 + 120 = 131 for
    // them.
    if (hasProposal)
    {
        if (const int k = proposalLineCount(); k >= 1)
            d += 11 + 15 * juce::jmin (k, 8);

        if (proposal.hasScores)
            d += 17;
    }

    const int g = d + (usageLine.isNotEmpty() ? 17 : 0);
    int h = g;

    if (const int f = flowLayoutHeight (actionComponents(), m.contentWidth, 24, 5, 4); f >= 1)
        h += f + 6;

    if (feedbackEnabled)
    {
        if (feedbackExpanded)
        {
            // This sum must match what resized takes away: 26 is the button row of 22 and its gap
            // of 4, and 58 is the editor's 50 with a gap of 4 above and below.
            const int l = flowLayoutHeight (componentsOf (sectionChips), m.contentWidth, 20, 4, 3);
            const int r = flowLayoutHeight (componentsOf (roleChips), m.contentWidth, 20, 4, 3);
            const int t = flowLayoutHeight (saveButtons(), m.contentWidth, 24, 5, 4);
            h += 26 + (l > 0 ? l + 4 : 0) + (r > 0 ? r + 4 : 0) + t + 58;
        }
        else
        {
            h += 26;
        }
    }

    if (suggestionButtons.size() > 0)
        h += 25 * suggestionButtons.size() + 4;

    m.totalHeight = juce::jmax (48, h + 6);
    return m;
}

// Works with the size the card has now, which may be less than computeMetrics asks for; the
// suggestion and editor bands then shrink towards 0 instead of going negative.
void PromptPanel::ChatMessageCard::resized()
{
    // Named, not a structured binding: clang 14 lets no lambda capture one.
    const auto column = contentColumn (getWidth());
    const int x0 = column.first, cw = column.second;
    const auto m = computeMetrics (getWidth());
    const bool narrow = cw <= 20;

    if (toolActivityToggle != nullptr)
        toolActivityToggle->setBounds (x0, m.toolToggleTop, juce::jmin (cw, 148), 19);

    if (repairButton != nullptr && hasDiagnostics)
        repairButton->setBounds (x0 + cw - 58, m.badgeTop, 58, 20);

    // Bottom-up; every band's children sit 6 below the band.
    int b = juce::jmax (0, getHeight() - 12);
    const auto bottom = [&b] { return b + 6; };

    if (const int n = suggestionButtons.size(); n > 0)
    {
        // Two buttons with b = 88 take 50: b becomes 38, and the buttons sit at y 44 and 69, each
        // 22 high. With too little room the lower ones lose height first.
        int band = juce::jmin (b, 25 * n);
        b -= band;
        int y = bottom();

        for (auto* button : suggestionButtons)
        {
            const int h = juce::jmin (22, band);
            button->setBounds (x0, y, cw, h);
            y += h;
            band -= h;
            const int gap = juce::jmin (3, band);
            y += gap;
            band -= gap;
        }

        b = juce::jmax (0, b - 4);
    }

    // Takes one wrapped group off the bottom. The pitch is the row height plus gapY, as in 24 + 4
    // = 28 or 20 + 3 = 23. The save buttons' gap is taken even without a row, because
    // computeMetrics counts it in its 58, whereas a chip group without chips takes nothing.
    const auto flowGroup = [&] (const juce::Array<juce::Component*>& group, int rowHeight, int pitch, int gapX, int gapY,
                                bool gapOnlyWithButtons, int gapAfter)
    {
        const int height = flowLayoutHeight (group, cw, rowHeight, gapX, gapY);

        if (height > 0 && ! narrow)
            flowComponents (group, x0, cw, bottom(), rowHeight, pitch, gapX);

        b = juce::jmax (0, b - height);

        if (height > 0 || ! gapOnlyWithButtons)
            b = juce::jmax (0, b - gapAfter);
    };

    if (feedbackEnabled)
    {
        if (feedbackExpanded)
        {
            // The code order is the reverse of the screen order: sections, roles, editor and save
            // buttons appear from top to bottom under the Like row.
            flowGroup (saveButtons(), 24, 28, 5, 4, false, 4);

            if (critiqueEditor != nullptr)
            {
                const int editor = juce::jmin (b, 50);
                b -= editor;
                critiqueEditor->setBounds (x0, bottom(), cw, editor);
            }

            b = juce::jmax (0, b - 4);
            flowGroup (componentsOf (roleChips), 20, 23, 4, 3, true, 4);
            flowGroup (componentsOf (sectionChips), 20, 23, 4, 3, true, 4);
        }

        const int band = juce::jmin (b, 22);

        if (! narrow)
            flowComponents (feedbackRowButtons(), x0, cw, bottom(), 22, 26, 5);

        b = juce::jmax (0, b - band - 4);
    }

    if (! narrow)
        flowComponents (actionComponents(), x0, cw, bottom(), 24, 28, 5);
}
