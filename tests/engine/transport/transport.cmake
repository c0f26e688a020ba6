orvane_tests(
    MidiSequencePlayerTest.cpp
    TransportTest.cpp)
