orvane_tests(
    JsonTest.cpp
    MidiFileReaderTest.cpp
    PythonJson.cpp
    Utf8TextTest.cpp
    XmlTextTest.cpp)
