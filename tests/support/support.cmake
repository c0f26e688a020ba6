orvane_tests(
    FileDialogAnswer.cpp
    SmfBytes.cpp
    TestMain.cpp
    TestSupport.cpp
    TestSupportTest.cpp
    UserInput.cpp
    XServerAtoms.cpp)
