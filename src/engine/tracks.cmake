orvane_sources(
    AudioTrackEngine.cpp
    IndependentAudioInput.cpp)
