orvane_sources(
    TransportComponent.cpp)
