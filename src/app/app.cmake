orvane_sources(
    AppLookAndFeel.cpp
    HarmovexApplication.cpp
    MainWindow.cpp
    ShutdownWatchdog.cpp
    SingleInstance.cpp
    TerminationSignal.cpp)
