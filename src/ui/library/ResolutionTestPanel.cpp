#include "ui/library/ResolutionTestPanel.h"

#include "util/ThreadChecks.h"

namespace
{
bool isFallback (const InstrumentMatch& match)
{
    const auto type = match.matchType.toLowerCase();
    return type == "default" || type.contains ("fallback");
}

void styleLine (juce::Label& label, float height, bool bold, juce::Colour colour)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

ResolutionTestPanel::ResolutionTestPanel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    titleLine.setText ("Diagnostic: Test Backend Semantic Resolution (optional - not required to import)",
                       juce::dontSendNotification);
    styleLine (titleLine, 12.5f, true, juce::Colour (0xffe6e6ec));

    nameBox.setFont (juce::Font (12.5f));
    nameBox.setTextToShowWhenEmpty ("Instrument name (e.g. krar, 808, synth bass)...", juce::Colour (0xffa6a6b2));
    nameBox.onReturnKey = [this] { resolveClicked(); };

    int id = 1;
    for (auto* genre : { "trap", "g_funk", "rnb", "lofi", "eskista", "boom_bap", "house", "drill", "ethio_jazz" })
        genreBox.addItem (genre, id++);
    genreBox.setSelectedId (1, juce::dontSendNotification);

    resolveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2d30));
    resolveButton.onClick = [this] { resolveClicked(); };

    styleLine (resultLine, 12.5f, true, juce::Colour (0xff1e90ff));
    styleLine (pathLine, 11.5f, false, juce::Colour (0xffa6a6b2));
    styleLine (sourceLine, 12.0f, false, juce::Colour (0xffe6e6ec));
    styleLine (noteLine, 11.5f, false, juce::Colour (0xffa6a6b2));

    for (auto* child : std::initializer_list<juce::Component*> { &titleLine, &nameBox, &genreBox, &resolveButton, &resultLine,
                                                                 &pathLine, &sourceLine, &noteLine })
        addAndMakeVisible (child);
}

void ResolutionTestPanel::setResult (const juce::String& text, juce::Colour colour)
{
    resultLine.setText (text, juce::dontSendNotification);
    resultLine.setColour (juce::Label::textColourId, colour);
}

void ResolutionTestPanel::resolveClicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto name = nameBox.getText().trim();
    if (name.isEmpty())
    {
        showFailure ("Enter an instrument name to test resolution. Fallback/default suggestions are shown only after a real query.");
        return;
    }

    if (listener != nullptr)
        listener->resolveRequested (name, genreBox.getText());
}

void ResolutionTestPanel::showResolving (const juce::String& name, const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setResult ("Resolving \"" + name + "\"...", juce::Colour (0xff007acc));
    sourceLine.setText ("Checking for a matched or fallback/default expansion result for genre: " + genre,
                        juce::dontSendNotification);
    pathLine.setText ({}, juce::dontSendNotification);
    noteLine.setText ({}, juce::dontSendNotification);
}

void ResolutionTestPanel::showResult (const InstrumentMatch& match)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto percent = juce::String ((double) match.confidence * 100.0);

    if (match.path.isNotEmpty())
    {
        const bool fallback = isFallback (match);
        setResult ((fallback ? "Fallback/default suggestion: " : "Matched: ") + match.name + " (" + match.source + ")",
                   fallback ? juce::Colour (0xffffa500) : juce::Colour (0xff007acc));
        sourceLine.setText (fallback ? "Fallback/default result (" + percent + "%) - manual browse may still be needed"
                                     : "Matched via " + match.matchType + " (" + percent + "%)",
                            juce::dontSendNotification);
        pathLine.setText (match.path.length() > 60 ? "..." + match.path.getLastCharacters (58) : match.path,
                          juce::dontSendNotification);
        noteLine.setText (match.note.isEmpty() && fallback
                              ? "Fallback/default result - browse the expansion lists manually if this is not the instrument you wanted."
                              : match.note,
                          juce::dontSendNotification);
        return;
    }

    setResult ("No expansion match found", juce::Colour (0xffffa500));
    sourceLine.setText ("No match - manual browse needed", juce::dontSendNotification);
    pathLine.setText ({}, juce::dontSendNotification);
    noteLine.setText (match.note.isNotEmpty() ? match.note
                                              : "Try another search term or browse the expansion/instrument lists manually.",
                      juce::dontSendNotification);
}

void ResolutionTestPanel::showFailure (const juce::String& detail)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setResult ("Resolution failed", juce::Colour (0xffff0000));
    sourceLine.setText ("No match result returned", juce::dontSendNotification);
    pathLine.setText ({}, juce::dontSendNotification);
    noteLine.setText (detail, juce::dontSendNotification);
}

void ResolutionTestPanel::clearResults()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto* line : { &resultLine, &pathLine, &sourceLine, &noteLine })
        line->setText ({}, juce::dontSendNotification);
}

void ResolutionTestPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff252526));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (juce::Colour (0xff34343a));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);
}

void ResolutionTestPanel::resized()
{
    auto area = getLocalBounds().reduced (12, 8);
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto gap = [&take] (int height) { take (height); };

    titleLine.setBounds (take (20));
    gap (6);
    auto row = take (28);
    const auto left = [&row] (int width) { return row.removeFromLeft (juce::jmin (width, row.getWidth())); };
    nameBox.setBounds (left (268)); // its hint's width
    left (8);
    genreBox.setBounds (left (130));
    left (8);
    resolveButton.setBounds (left (96));
    gap (8);
    resultLine.setBounds (take (18));
    sourceLine.setBounds (take (17));
    pathLine.setBounds (take (16));
    noteLine.setBounds (take (16));
}
