orvane_sources(
    SilentPlayback.cpp
    TransportComponent.cpp
    TransportCountIn.cpp
    TransportDisplays.cpp
    TransportMenus.cpp
    TransportNotifications.cpp)
