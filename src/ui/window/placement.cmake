orvane_sources(
    ToolWindowPlacement.cpp)
