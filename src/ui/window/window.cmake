orvane_sources(
    DarkTitleBar.cpp)
