orvane_tests(
    ChannelStripTest.cpp
    FaderLawTest.cpp
    LevelMeterTest.cpp
    MasterChannelStripTest.cpp
    MixerComponentTest.cpp)
