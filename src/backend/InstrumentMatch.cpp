/*
 * Copies a resolve answer from JSON into an InstrumentMatch, with defaults when the value is no
 * object.
 */
#include "backend/InstrumentMatch.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

InstrumentMatch parseInstrumentMatch (const juce::var& value)
{
    InstrumentMatch match;

    if (! isObject (value))
        return match;

    match.path = text (value, "path");
    match.name = text (value, "name");
    match.source = text (value, "source");

    // Read only when present, since a missing key would replace "default" with empty text.
    if (has (value, "match_type"))
        match.matchType = text (value, "match_type");

    match.confidence = floatNumber (value, "confidence");
    match.note = text (value, "note");
    match.requested = text (value, "requested");
    match.genre = text (value, "genre");
    return match;
}
