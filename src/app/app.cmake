orvane_sources(
    AppLookAndFeel.cpp
    HarmovexApplication.cpp
    MainWindow.cpp
    SingleInstance.cpp
    TerminationSignal.cpp)
