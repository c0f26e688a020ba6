orvane_sources(
    Json.cpp
    MidiFileReader.cpp
    ReplacementFile.cpp
    Utf8Text.cpp
    XmlText.cpp)
