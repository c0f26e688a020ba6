orvane_sources(
    Json.cpp
    MidiFileReader.cpp
    ReplacementFile.cpp)
