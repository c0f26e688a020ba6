orvane_sources(
    PadControllerOutput.cpp)
