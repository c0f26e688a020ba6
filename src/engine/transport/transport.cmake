orvane_sources(
    Playback.cpp
    AudioFileSource.cpp
    MidiSequencePlayer.cpp
    PlaySequence.cpp
    Transport.cpp)
