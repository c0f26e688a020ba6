#pragma once

#include "util/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <memory>

/** XML from outside, read through JUCE's XmlDocument only after the text is known to be safe for it.

    JUCE 7.0.5's reader never returns from a processing instruction inside an element that text
    follows ("<A><?x?>n"), and its entity expansion from a document type declaration can recurse
    without end. Neither ever appears in files this application writes, so both are refused. The
    text is parsed as a string, so no external entity can make the reader open another file. */
namespace util
{
/** Empty when JUCE's reader can take the text; otherwise what makes it unsafe. */
juce::String findXmlHazard (const juce::String& text);

/** The document element, or null with error set (a hazard or the reader's own message). */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error);

/** Reads the file as text with the given policy for bad UTF-8, then parses it. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, BadUtf8 policy, juce::String& error);
} // namespace util
