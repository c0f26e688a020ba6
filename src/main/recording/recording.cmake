orvane_sources(
    RecordingArea.cpp
    RecordingCommands.cpp)
