orvane_sources(
    AudioEngineTransport.cpp
    AudioFileSource.cpp
    MidiSequencePlayer.cpp
    PlaySequence.cpp
    Transport.cpp)
