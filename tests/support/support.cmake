orvane_tests(
    TestMain.cpp
    TestSupport.cpp
    TestSupportTest.cpp
    XServerAtoms.cpp)
