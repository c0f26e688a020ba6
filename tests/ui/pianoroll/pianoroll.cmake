orvane_tests(
    PianoRollComponentTest.cpp
    PianoRollEditingTest.cpp
    PianoRollViewportTest.cpp)
