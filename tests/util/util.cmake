orvane_tests(
    JsonTest.cpp
    MidiFileReaderTest.cpp
    PythonJson.cpp)
