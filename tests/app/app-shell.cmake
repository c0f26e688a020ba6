orvane_tests(
    AppLookAndFeelTest.cpp
    MainWindowTest.cpp
    QuitPromptTest.cpp
    SingleInstanceTest.cpp
    TerminationSignalTest.cpp
    XServerAtoms.cpp)
