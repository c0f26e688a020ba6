orvane_sources(
    SoundFontCompressedSamples.cpp
    SoundFontCurves.cpp
    SoundFontModulators.cpp
    SoundFontReader.cpp
    SoundFontSynth.cpp
    SoundFontToneFilter.cpp
    SoundFontVoiceLoops.cpp
    SoundFontVoiceLoopsAvx2.cpp
    SoundFontVoiceLoopsAvx512.cpp
    SoundFontPlayer.cpp)

# The AVX-512 loops must give the plain build's roundings: no fused multiply-adds there.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/SoundFontVoiceLoopsAvx512.cpp APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
