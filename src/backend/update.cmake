orvane_sources(
    UpdateClient.cpp
    UpdateManifest.cpp)
