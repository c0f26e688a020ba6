orvane_tests(
    AudioTrackClickTest.cpp
    AudioTrackEngineTest.cpp
    TrackToneFiltersTest.cpp)
orvane_tests(
    AudioTrackLiveClickTest.cpp)
orvane_tests(
    AudioTrackRenderTest.cpp)
