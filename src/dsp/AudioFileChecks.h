#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What every reader of outside audio files checks before it trusts a header. */
namespace dsp
{
/** The most frames one byte of compressed audio (FLAC, Ogg Vorbis, MP3) decodes to. FLAC's densest
    frame, a constant block of 65535 frames, takes about a dozen bytes; a header that claims more is
    damaged or hostile. */
constexpr juce::int64 maxFramesPerCompressedByte = 8192;

/** False when the reader's header claims more frames than a file of fileBytes can hold. */
bool declaredLengthFitsFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes);

/** Empty when JUCE's WAV reader can safely parse the header that starts at the stream's position,
    otherwise why not. The stream is left where it was. */
juce::String findWavHeaderHazard (juce::InputStream& in);

/** JUCE's basic formats, with every WAV header checked before JUCE's reader parses it. */
void registerCheckedFormats (juce::AudioFormatManager& formats);
} // namespace dsp
