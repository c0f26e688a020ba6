orvane_sources(
    LiveCaptureBar.cpp
    MpcPadDeckComponent.cpp
    MpcSampleCaptureSession.cpp
    MpcSampleChopComponent.cpp)
