orvane_sources(
    TransportComponent.cpp
    TransportCountIn.cpp
    TransportDisplays.cpp
    TransportMenus.cpp
    TransportNotifications.cpp)
