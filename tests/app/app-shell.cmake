orvane_tests(
    AppLookAndFeelTest.cpp
    MainWindowTest.cpp
    QuitPromptTest.cpp
    SingleInstanceTest.cpp
    XServerAtoms.cpp)
