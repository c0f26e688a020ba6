#include "ui/prompt/ChatMessageCard.h"

#include "ui/Palette.h"
#include "ui/prompt/PromptText.h"

namespace
{
const juce::Identifier fontSizeProperty{ "fontSize" };

struct RoleColours
{
    juce::Colour background, outline, accent;
};

RoleColours coloursFor (int role)
{
    switch (role)
    {
        case 0: return { juce::Colour (0x29007acc), juce::Colour (0x73007acc), juce::Colour (0xff1e90ff) };
        case 2: return { juce::Colour (0xff2f2f30), juce::Colour (0x734caf50), juce::Colour (Palette::success) };
        case 3: return { juce::Colour (0xff2d2d2e), juce::Colour (Palette::frameOutline), juce::Colour (0xffe67e22) };
        case 4: return { juce::Colour (0xff303036), juce::Colour (0xbf9b59b6), juce::Colour (0xff9b59b6) };
        default:
            return { juce::Colour (Palette::trackBackground), juce::Colour (Palette::frameOutline),
                     juce::Colour (Palette::accent) };
    }
}

juce::TextLayout layoutCardText (const juce::String& text, float fontHeight, juce::Colour colour, int maxWidth)
{
    juce::TextLayout layout;

    if (text.isEmpty())
        return layout;

    juce::AttributedString attributed;
    attributed.append (text, juce::Font (fontHeight), colour);
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    layout.createLayout (attributed, (float) juce::jmax (40, maxWidth), 10000000.0f);
    return layout;
}

int measureCardTextHeight (const juce::String& text, float fontHeight, int maxWidth)
{
    if (text.isEmpty())
        return 0;

    return (int) std::ceil (layoutCardText (text, fontHeight, juce::Colour (Palette::primaryText), maxWidth).getHeight())
           + 2;
}

int preferredChipWidth (const juce::Component& c, int available)
{
    const auto& props = c.getProperties();
    const float height =
        props.contains (fontSizeProperty) ? juce::jmax (11.5f, (float) props[fontSizeProperty] + 1.5f) : 13.5f;
    const auto* button = dynamic_cast<const juce::Button*> (&c);
    const auto text = button != nullptr ? button->getButtonText() : juce::String();
    const int w = (int) std::ceil (juce::Font (height, juce::Font::bold).getStringWidthFloat (text)) + 26;
    return w < 52 ? 52 : juce::jmin (w, juce::jmax (52, available));
}

int flowLayoutHeight (const juce::Array<juce::TextButton*>& buttons, int width, int rowHeight, int gapX, int gapY)
{
    if (buttons.isEmpty() || width < 21)
        return 0;

    int rows = 1, x = 0;

    for (auto* b : buttons)
    {
        const int w = b != nullptr ? preferredChipWidth (*b, width) : 0;

        if (x > 0 && x + w > width)
        {
            ++rows;
            x = 0;
        }

        x += w + gapX;
    }

    return rowHeight * rows + gapY * (rows - 1);
}

/** Places the buttons left to right from x0 in rows `rowHeight` high and `pitch` apart, the last
    row ending at `bottom`. */
void flowButtons (const juce::Array<juce::TextButton*>& buttons, int x0, int width, int bottom, int rowHeight,
                  int pitch, int gapX)
{
    const int right = x0 + width;
    int rows = 1, x = x0;

    for (auto* b : buttons)
    {
        const int w = preferredChipWidth (*b, width);

        if (x > x0 && x + w > right)
        {
            ++rows;
            x = x0;
        }

        x += w + gapX;
    }

    int y = bottom - (rows * pitch - (pitch - rowHeight));
    x = x0;

    for (auto* b : buttons)
    {
        const int w = preferredChipWidth (*b, width);

        if (x > x0 && x + w > right)
        {
            x = x0;
            y += pitch;
        }

        b->setBounds (x, y, juce::jmax (0, juce::jmin (w, right - x)), rowHeight);
        x += b->getWidth() + gapX;
    }
}

std::unique_ptr<juce::TextButton> makeCardButton (const juce::String& label, juce::Colour face)
{
    auto button = std::make_unique<juce::TextButton> (label);
    button->getProperties().set (fontSizeProperty, 11.5);
    button->setColour (juce::TextButton::buttonColourId, face);
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::primaryText));
    return button;
}

bool hasPlaceholderText (const juce::String& body)
{
    return body == "Thinking..." || body.startsWith ("Connecting to ");
}
} // namespace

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
    if (requestId.isNotEmpty())
    {
        isStreaming = true;
        isPlaceholderBody = body.isEmpty() || hasPlaceholderText (body);
    }

    setActionButtons (primaryLabel, secondaryLabel, {});
}

PromptPanel::ChatMessageCard::~ChatMessageCard() = default;

void PromptPanel::ChatMessageCard::appendStreamText (const juce::String& delta)
{
    if (delta.isEmpty())
        return;

    if (isPlaceholderBody || hasPlaceholderText (bodyText))
    {
        bodyText.clear();
        isPlaceholderBody = false;
    }

    bodyText << delta;

    // A memory block goes only once its closing bracket has arrived.
    if (role != 0)
        if (const int open = bodyText.toLowerCase().indexOf ("[memory:"); open >= 0)
            if (bodyText.indexOfChar (open + 8, ']') >= 0)
                bodyText = stripMemoryTags (bodyText);

    repaint();
}

void PromptPanel::ChatMessageCard::updateContent (const juce::String& header, const juce::String& body,
                                                  const juce::String& detail, const juce::String& primaryLabel,
                                                  const juce::String& secondaryLabel,
                                                  const juce::String& tertiaryLabel)
{
    isStreaming = false;
    isPlaceholderBody = false;
    requestId.clear();

    if (header.isNotEmpty())
        headerText = header;

    if (body.isNotEmpty())
        bodyText = role != 0 ? stripMemoryTags (body) : body;

    detailText = stripMemoryTags (detail);
    setActionButtons (primaryLabel, secondaryLabel, tertiaryLabel);
    resized();
    repaint();
}

void PromptPanel::ChatMessageCard::setActionButtons (const juce::String& primary, const juce::String& secondary,
                                                     const juce::String& tertiary)
{
    primaryActionButton.reset();
    secondaryActionButton.reset();
    tertiaryActionButton.reset();

    const auto make = [this] (std::unique_ptr<juce::TextButton>& slot, const juce::String& label, juce::uint32 face,
                              std::function<void()> ChatMessageCard::* callback)
    {
        if (label.isEmpty())
            return;

        slot = makeCardButton (label, juce::Colour (face));
        slot->onClick = [this, callback]
        {
            // a copy, so that the callback may replace itself
            if (auto action = this->*callback)
                action();
        };
        addAndMakeVisible (*slot);
    };

    make (primaryActionButton, primary, Palette::accent, &ChatMessageCard::onPrimaryAction);
    make (secondaryActionButton, secondary, Palette::trackBackground, &ChatMessageCard::onSecondaryAction);
    make (tertiaryActionButton, tertiary, 0xff353536, &ChatMessageCard::onTertiaryAction);
}

void PromptPanel::ChatMessageCard::setRevertAction (std::function<void()> revert)
{
    onRevert = std::move (revert);

    if (revertButton == nullptr)
    {
        revertButton = makeCardButton ("Revert", juce::Colour (0xffbc8e05));
        revertButton->setTooltip ("Restore MIDI and Master WAV from before this regeneration");
        revertButton->onClick = [this] { markReverted(); };
        addAndMakeVisible (*revertButton);
    }

    revertButton->setButtonText ("Revert");
    revertButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffbc8e05));
    revertButton->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::primaryText));
    revertButton->setEnabled (true);
    revertButton->setVisible (true);
    resized();
    repaint();
}

void PromptPanel::ChatMessageCard::markReverted()
{
    if (revertButton == nullptr || ! revertButton->isEnabled())
        return;

    revertButton->setEnabled (false);
    revertButton->setButtonText ("Reverted");
    revertButton->setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::trackBackground));
    revertButton->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::secondaryText));

    if (onRevert)
        onRevert();

    if (onLayoutChanged)
        onLayoutChanged();

    resized();
    repaint();
}

juce::Array<juce::TextButton*> PromptPanel::ChatMessageCard::getActionButtons() const
{
    juce::Array<juce::TextButton*> buttons;

    for (auto* b : { primaryActionButton.get(), secondaryActionButton.get(), tertiaryActionButton.get(),
                     revertButton.get() })
        if (b != nullptr)
            buttons.add (b);

    return buttons;
}

double PromptPanel::ChatMessageCard::getAgeSeconds() const
{
    return (double) juce::jmax ((juce::int64) 0, juce::Time::currentTimeMillis() - createdAtMs) / 1000.0;
}

//==============================================================================
ChatCardMetrics PromptPanel::ChatMessageCard::computeMetrics (int width) const
{
    ChatCardMetrics m;
    m.contentWidth = juce::jmax (120, width - 24);
    m.bodyHeight = measureCardTextHeight (bodyText, 12.0f, m.contentWidth);
    m.bodyBottom = m.bodyTop + m.bodyHeight;
    int c = m.bodyBottom + 4;

    if (detailText.isNotEmpty())
    {
        const int e = measureCardTextHeight (detailText, 11.2f, juce::jmax (40, m.contentWidth - 12));
        m.detailBoxTop = c + 3;
        m.detailBoxHeight = e + 10;
        m.detailBoxBottom = c + e + 13;
        c += e + 16;
    }

    int h = c;

    if (const int f = flowLayoutHeight (getActionButtons(), m.contentWidth, 24, 5, 4); f >= 1)
        h += f + 6;

    if (suggestionButtons.size() > 0)
        h += 25 * suggestionButtons.size() + 4;

    m.totalHeight = juce::jmax (48, h + 6);
    return m;
}

void PromptPanel::ChatMessageCard::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto colours = coloursFor (role);

    g.setColour (colours.background);
    g.fillRoundedRectangle (2.0f, 1.5f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 3.0f), 7.0f);
    g.setColour (colours.outline);
    g.drawRoundedRectangle (2.5f, 2.0f, juce::jmax (0.0f, w - 5.0f), juce::jmax (0.0f, h - 4.0f), 7.0f, 1.0f);
    g.setColour (colours.accent);
    g.fillRoundedRectangle (3.0f, 6.5f, 3.0f, juce::jmax (0.0f, h - 3.0f) - 10.0f, 1.5f);

    const int inner = juce::jmax (0, getWidth() - 20);
    const int x0 = 10 + juce::jmin (4, inner);
    const int cw = inner - juce::jmin (4, inner);
    const auto m = computeMetrics (getWidth());

    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.setColour (colours.accent);
    g.drawText (headerText + (isStreaming ? "  [Streaming...]" : ""), x0, 6, cw, 16,
                juce::Justification::centredLeft, true);

    if (bodyText.isNotEmpty())
    {
        const juce::Rectangle<float> area ((float) x0, 22.0f, (float) cw, (float) m.bodyHeight);
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.toNearestInt());
        layoutCardText (bodyText, 12.0f, juce::Colour (Palette::primaryText), juce::jmax (40, cw)).draw (g, area);
    }

    if (detailText.isNotEmpty())
    {
        const juce::Rectangle<float> box ((float) x0, (float) m.detailBoxTop, (float) cw, (float) m.detailBoxHeight);
        g.setColour (juce::Colour (0xbf1e1e1e));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colour (Palette::frameOutline));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);

        const juce::Rectangle<float> text (box.getX() + 6.0f, box.getY() + 5.0f, juce::jmax (0.0f, cw - 12.0f),
                                           juce::jmax (0.0f, box.getHeight() - 10.0f));
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (text.toNearestInt());
        layoutCardText (detailText, 11.2f, juce::Colour (Palette::secondaryText), juce::jmax (40, cw - 12))
            .draw (g, text);
    }
}

void PromptPanel::ChatMessageCard::resized()
{
    const int inner = juce::jmax (0, getWidth() - 20);
    const int x0 = 10 + juce::jmin (4, inner);
    const int cw = inner - juce::jmin (4, inner);
    int bottom = juce::jmax (0, getHeight() - 12) + 6;

    if (const int n = suggestionButtons.size(); n > 0)
    {
        int band = juce::jmin (bottom, 25 * n);
        int y = bottom - band;

        for (auto* b : suggestionButtons)
        {
            const int h = juce::jmin (22, band);
            b->setBounds (x0, y, cw, h);
            y += h;
            band -= h;
            const int gap = juce::jmin (3, band);
            y += gap;
            band -= gap;
        }

        bottom -= 25 * n + 4;
    }

    if (cw > 20)
        flowButtons (getActionButtons(), x0, cw, bottom, 24, 28, 5);
}
