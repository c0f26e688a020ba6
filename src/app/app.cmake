orvane_sources(
    AppLookAndFeel.cpp
    HarmovexApplication.cpp
    MainWindow.cpp
    ShutdownWatchdog.cpp
    SingleInstance.cpp
    StrandedXEvents.cpp
    TerminationSignal.cpp)
