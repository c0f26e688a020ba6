orvane_tests(
    FXChainStripTest.cpp
    FXParameterPanelTest.cpp
    FxResponseGraphTest.cpp)
