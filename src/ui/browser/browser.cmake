orvane_sources(
    RecentFilesPanel.cpp
    StudioBrowserComponent.cpp)
