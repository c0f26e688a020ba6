orvane_sources(
    DesktopWorkArea.cpp
    FloatingToolWindow.cpp
    ToolWindowPlacement.cpp)
