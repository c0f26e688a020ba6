orvane_tests(
    LevelMeterTest.cpp
    MidiSequencePlayerTest.cpp)
