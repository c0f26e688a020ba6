orvane_sources(
    LevelMeter.cpp
    MidiSequencePlayer.cpp)
