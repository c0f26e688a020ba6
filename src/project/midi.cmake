orvane_sources(
    MidiImportNames.cpp
    ProjectStateAgentChat.cpp
    ProjectStateAudioTracks.cpp
    ProjectStateDeleteTrack.cpp
    ProjectStateMidiExport.cpp
    ProjectStateMidiImport.cpp
    TakeNames.cpp)
