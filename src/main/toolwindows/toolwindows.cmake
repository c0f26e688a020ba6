orvane_sources(
    ToolWindowsArea.cpp
    ToolWindowsAreaBrowser.cpp
    ToolWindowsAreaPopOuts.cpp)
