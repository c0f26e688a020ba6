orvane_sources(
    OrvaneApplication.cpp)
