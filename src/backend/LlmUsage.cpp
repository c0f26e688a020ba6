/*
 * Reads a usage record from a JSON object into typed fields, then fills in the total from the
 * separate counts when the record gives no positive one.
 */
#include "backend/LlmUsage.h"

#include "backend/JsonFields.h"

#include <limits>

using namespace jsonfields;

LlmUsage LlmUsage::fromVar (const juce::var& value)
{
    LlmUsage usage;

    // Anything but an object gives a record with all defaults, its total left at 0.
    if (! isObject (value))
        return usage;

    usage.providerId = text (value, "provider_id");
    usage.acpHostId = text (value, "acp_host_id");
    usage.modelId = text (value, "model_id");
    usage.inputTokens = integer (value, "input_tokens");
    usage.outputTokens = integer (value, "output_tokens");
    usage.cachedTokens = integer (value, "cached_tokens");
    usage.reasoningTokens = integer (value, "reasoning_tokens");
    usage.totalTokens = integer (value, "total_tokens");
    usage.estimatedCostUsd = number (value, "estimated_cost_usd");
    usage.latencyMs = integer (value, "latency_ms");
    usage.estimated = boolean (value, "estimated");

    if (usage.totalTokens <= 0)
    {
        // summed wide so three large counts cannot overflow
        auto sum = (juce::int64) usage.inputTokens + usage.outputTokens + usage.reasoningTokens;
        // Clamped before narrowing to int: three counts of 2000000000 add up to 6000000000 and are
        // stored as 2147483647. Cached tokens stay out of the sum.
        usage.totalTokens = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                                (juce::int64) std::numeric_limits<int>::max(), sum);
    }

    return usage;
}
