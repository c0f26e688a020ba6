orvane_tests(
    ArrangementLanesTest.cpp
    ClipWaveformCacheTest.cpp
    TrackLaneAudioTest.cpp
    TrackLaneContentTest.cpp)
