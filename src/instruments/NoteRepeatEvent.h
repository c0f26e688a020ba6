#pragma once

namespace hxv
{
/** One note-repeat hit of a block, handed from the block render to the track slots. */
struct NoteRepeatEvent
{
    int sampleOffset = 0;
    int deckPad = 0;
    int samplerPad = 0;
    int note = 0;
    float velocity = 0.0f;
    bool noteOn = true;
    bool padVoice = true; // true: the track's pad sampler plays it; false: the track's instrument slot
    int trackIndex = 0;
    float tuneSemitones = 0.0f;
    float decayMs = -1.0f;
    float cutoffHz = -1.0f;
    double beatPosition = 0.0; // the step position of a hit, the planned end of a release
    double lengthBeats = 0.25;
};
} // namespace hxv
