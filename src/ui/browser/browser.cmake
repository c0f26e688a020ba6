orvane_sources(
    RecentFilesPanel.cpp
    StudioFileKind.cpp
    StudioBrowserComponent.cpp)
