orvane_tests(
    FxChainsTest.cpp
    MidiClipEditsTest.cpp
    MidiClipsTest.cpp
    PadKitTest.cpp)
