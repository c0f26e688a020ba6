#pragma once

namespace Project
{
/** Brings a looplet window into 0 <= start <= 0.99, 0.01 <= end <= 1 and end > start + 0.005. */
void normaliseAudioClipLoopWindow (float& start, float& end);

/** The stored high-pass cutoff: 0 is off, otherwise 20..2000 Hz; not finite is off. */
float clampHighPassCutoffHz (float hz);

/** The stored low-pass cutoff, 400..20000 Hz; not finite is fully open. */
float clampLowPassCutoffHz (float hz);

/** The stored gain trim, -24..24 dB; not finite is 0. */
float clampGainTrimDb (float db);
} // namespace Project
