orvane_sources(
    FXUnit.cpp)
