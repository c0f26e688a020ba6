orvane_sources(
    AppState.cpp
    AppStateProject.cpp
    AppStateSettings.cpp
    ProjectOpenJob.cpp
    SettingsFile.cpp
    SongTimeline.cpp)
