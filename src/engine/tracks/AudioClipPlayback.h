#pragma once

#include "engine/tracks/AudioTrackNode.h"

namespace hxv
{
/** Clamps a pair of loop fractions in place so that the loop is never empty. */
void sanitizeLoopRange (float& start, float& end) noexcept;

/** The sample nearest to target (within lo..hi and 256 samples of it) where the audio crosses zero. */
int findZeroCrossing (const AudioTrackEngine::DecodedAudioAsset& asset, int target, int lo, int hi) noexcept;

/** A Catmull-Rom read at a fractional index; 0 outside the samples. */
float readCubic (const float* samples, int length, double x) noexcept;
} // namespace hxv
