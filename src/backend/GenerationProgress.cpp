/*
 * Reads a progress notice from JSON text and takes percent as sent, so a caller that needs a
 * fraction from 0 to 1 must ask isInRange.
 */
#include "backend/GenerationProgress.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

using namespace jsonfields;

GenerationProgress GenerationProgress::fromJson (const juce::String& text)
{
    GenerationProgress progress;
    auto object = parseObject (text);

    if (! isObject (object))
        return progress;

    // The parameter named text hides the helper, hence the qualified calls.
    progress.requestId = jsonfields::text (object, "request_id");
    progress.step = jsonfields::text (object, "step");
    progress.percent = floatNumber (object, "percent");
    progress.message = jsonfields::text (object, "message");
    return progress;
}
