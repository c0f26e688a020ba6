orvane_sources(
    MainComponent.cpp)
