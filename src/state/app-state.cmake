orvane_sources(
    AppState.cpp
    AppStateProject.cpp
    AppStateSettings.cpp
    SettingsFile.cpp
    SongTimeline.cpp)
