orvane_sources(
    Json.cpp
    LeadingInteger.cpp
    MidiFileReader.cpp
    ReplacementFile.cpp
    Utf8Text.cpp
    XmlText.cpp)
