#pragma once

#include "util/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** XML from outside (settings, projects, plug-in lists), read with expat and built into a juce::XmlElement.

    JUCE 7's own reader loops for ever on some processing instructions and reads past the end after
    some entities, so it never sees outside text. Document type declarations are refused, so no
    entity is ever declared, expanded or loaded from elsewhere; the text is parsed from memory. The
    element tree matches what JUCE's reader makes of a file JUCE wrote: attributes in order, one text
    element per run of text between tags (whitespace-only runs dropped), comments and processing
    instructions skipped, anything after the root element ignored. */
namespace util
{
/** Larger XML files than this are refused before they are read. */
constexpr juce::int64 largestXmlFile = (juce::int64) 256 * 1024 * 1024;

/** What a long read on a worker reports and obeys; either may be null. */
struct XmlReadWatch
{
    std::atomic<float>* progress = nullptr;         // share of the text parsed, 0 to 1
    const std::atomic<bool>* cancelled = nullptr;  // set: the read stops with an error
};

/** The document element, or null with error set to why the text was refused. endedEarly, when
    given, tells whether the text stopped inside the document, as a file cut short does. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error, XmlReadWatch watch = {},
                                            bool* endedEarly = nullptr);

/** Reads the file as text with the given policy for bad UTF-8, then parses it. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, BadUtf8 policy, juce::String& error,
                                                XmlReadWatch watch = {}, bool* endedEarly = nullptr);
} // namespace util
