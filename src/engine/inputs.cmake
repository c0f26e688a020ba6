orvane_sources(
    AudioEngineInput.cpp
    AudioEngineMidiInput.cpp
    InputCooldowns.cpp
    InputProbe.cpp
    PadControllerMapping.cpp)
