orvane_sources(
    AudioTrackEngine.cpp
    AudioTrackEngineClick.cpp
    AudioTrackEngineRender.cpp
    AudioTrackNode.cpp
    IndependentAudioInput.cpp
    TrackToneFilters.cpp)
