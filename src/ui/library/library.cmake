orvane_sources(
    ExpansionBrowserPanel.cpp
    InstrumentBrowserPanel.cpp)
