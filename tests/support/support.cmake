orvane_tests(
    SmfBytes.cpp
    TestMain.cpp
    TestSupport.cpp
    TestSupportTest.cpp
    UserInput.cpp
    XServerAtoms.cpp)
