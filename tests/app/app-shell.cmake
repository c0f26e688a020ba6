orvane_tests(
    AppLookAndFeelTest.cpp
    MainWindowTest.cpp
    QuitPromptTest.cpp
    ShutdownWatchdogTest.cpp
    SingleInstanceTest.cpp
    TerminationSignalTest.cpp)
