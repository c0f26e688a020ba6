orvane_sources(
    ChannelStrip.cpp
    FXChainPanel.cpp
    FaderLaw.cpp
    LevelMeter.cpp
    MasterChannelStrip.cpp
    MixerComponent.cpp
    VolumeFader.cpp)
