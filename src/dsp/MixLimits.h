#pragma once

namespace Audio
{
/** +12 dB as a linear factor: the ceiling of every track, aux-return and master gain, in the
    project, the views, the agent and the engine alike. */
constexpr float maxMixGain = 3.9810717f;
/** The same ceiling in decibels. */
constexpr float maxMixDb = 12.0f;

/** A track, return or master gain kept to 0..+12 dB; NaN or infinite gives the fallback. */
float limitMixGain (float gain, float fallback = 0.0f) noexcept;
/** A pan kept to -1..1; NaN or infinite gives the fallback. */
float limitPan (float pan, float fallback = 0.0f) noexcept;
/** An aux send level kept to 0..1; NaN or infinite gives the fallback. */
float limitSendLevel (float level, float fallback = 0.0f) noexcept;
} // namespace Audio
