orvane_sources(
    DesktopWorkArea.cpp
    FloatingToolWindow.cpp
    ManagedPlacement.cpp
    ToolWindowPlacement.cpp)
