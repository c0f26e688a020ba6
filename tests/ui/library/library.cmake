orvane_tests(
    CategoryTabBarTest.cpp
    InstrumentBrowserPanelTest.cpp
    InstrumentListComponentTest.cpp
    SamplePreviewPanelTest.cpp)
orvane_tests(
    ExpansionBrowserPanelTest.cpp)
