orvane_sources(
    AudioEngineInput.cpp
    AudioEngineMidiInput.cpp
    IndependentAudioInput.cpp
    InputCooldowns.cpp
    InputProbe.cpp)
