orvane_sources(
    SoundFontCurves.cpp
    SoundFontReader.cpp
    SoundFontSynth.cpp
    SoundFontToneFilter.cpp
    SoundFontVoiceLoops.cpp
    SoundFontVoiceLoopsAvx2.cpp
    SoundFontPlayer.cpp)
