orvane_sources(
    BrowserAddress.cpp
    RecentFilesPanel.cpp
    StudioBrowserComponent.cpp
    StudioBrowserMedia.cpp
    StudioBrowserNavigation.cpp
    WebKitProcess.cpp
    WebKitView.cpp)
