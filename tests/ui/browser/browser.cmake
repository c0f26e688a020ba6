orvane_tests(
    BrowserAddressTest.cpp
    StudioBrowserComponentTest.cpp
    StudioBrowserSandboxTest.cpp
    StudioBrowserWebKitTest.cpp
    StudioFileKindTest.cpp)
