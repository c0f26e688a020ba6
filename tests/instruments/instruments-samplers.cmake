orvane_tests(
    SampleFiles.cpp
    SfzParserTest.cpp
    SfzInstrumentTest.cpp
    ZonedSamplerInstrumentTest.cpp
    Vst3HostedInstrumentTest.cpp)
