orvane_sources(
    SoundFontReader.cpp
    SoundFontSynth.cpp
    SoundFontToneFilter.cpp
    SoundFontPlayer.cpp)
