orvane_sources(
    AppState.cpp
    AppStateProject.cpp
    AppStateSettings.cpp
    SongTimeline.cpp)
