orvane_sources(
    ClickThroughTooltip.cpp
    DesktopWorkArea.cpp
    FloatingToolWindow.cpp
    ManagedPlacement.cpp
    ToolWindowPlacement.cpp)
