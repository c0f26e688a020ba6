orvane_sources(
    AudioStemInspector.cpp
    OrvaneSynthInspector.cpp
    StemStudioPopOutContent.cpp
    TrackDeviceStrip.cpp
    TrackDeviceStripInlineFxCard.cpp
    TrackDeviceStripRack.cpp)
