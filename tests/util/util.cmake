orvane_tests(
    ChildSpawnTest.cpp
    JsonTest.cpp
    MidiFileReaderTest.cpp
    PublishedSnapshotTest.cpp
    PythonJson.cpp
    Utf8TextTest.cpp
    XmlTextTest.cpp)
