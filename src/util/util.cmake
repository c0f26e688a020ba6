orvane_sources(
    Json.cpp
    ReplacementFile.cpp)
