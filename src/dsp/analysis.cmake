orvane_sources(
    AudioFileChecks.cpp
    DynamicEq.cpp
    DynamicEqDesign.cpp
    TonalBalanceAnalyser.cpp
    ReferenceProfile.cpp
    ReferenceProfileFiles.cpp)
