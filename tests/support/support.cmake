orvane_tests(
    TestMain.cpp
    TestSupport.cpp
    TestSupportTest.cpp
    UserInput.cpp
    XServerAtoms.cpp)
