orvane_sources(
    FXUnit.cpp
    GenreTheme.cpp)
