orvane_tests(
    BrowserAddressTest.cpp
    StudioBrowserComponentTest.cpp
    StudioBrowserWebKitTest.cpp
    StudioFileKindTest.cpp)
