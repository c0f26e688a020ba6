orvane_tests(
    ClipWaveformCacheTest.cpp
    TrackLaneAudioTest.cpp
    TrackLaneContentTest.cpp)
