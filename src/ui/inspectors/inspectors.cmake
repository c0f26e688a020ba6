orvane_sources(
    AudioStemInspector.cpp
    OrvaneSynthInspector.cpp
    StemStudioPopOutContent.cpp)
