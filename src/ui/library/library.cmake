orvane_sources(
    CategoryTabBar.cpp
    ExpansionBrowserPanel.cpp
    InstrumentBrowserPanel.cpp
    InstrumentCard.cpp
    InstrumentCardStyle.cpp
    InstrumentListComponent.cpp
    SamplePreviewPanel.cpp)
