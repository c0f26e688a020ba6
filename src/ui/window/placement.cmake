orvane_sources(
    FloatingToolWindow.cpp
    ToolWindowPlacement.cpp)
