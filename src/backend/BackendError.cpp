#include "backend/BackendError.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

BackendError BackendError::fromJson (const juce::String& text)
{
    BackendError error;
    auto object = parseObject (text);

    if (! isObject (object))
        return error;

    error.requestId = jsonfields::text (object, "request_id");
    error.code = integer (object, "code");
    error.message = jsonfields::text (object, "message");
    error.recoverable = boolean (object, "recoverable");
    return error;
}
