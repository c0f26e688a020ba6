orvane_tests(
    SmfBytes.cpp
    TestMain.cpp
    TestSupport.cpp
    TestSupportTest.cpp
    XServerAtoms.cpp)
