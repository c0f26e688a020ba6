orvane_sources(
    SoundFontReader.cpp
    SoundFontSynth.cpp
    SoundFontPlayer.cpp)
