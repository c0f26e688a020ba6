orvane_tests(
    FakeWebView.cpp
    SmfBytes.cpp
    TestMain.cpp
    TestSupport.cpp
    TestSupportTest.cpp
    UserInput.cpp
    XServerAtoms.cpp)
