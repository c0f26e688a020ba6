orvane_tests(
    PluginHostManagerTest.cpp
    PluginHostScanTest.cpp
    TestPlugins.cpp)
