orvane_sources(
    AudioEngineTransport.cpp
    MidiSequencePlayer.cpp
    PlaySequence.cpp
    Transport.cpp)
