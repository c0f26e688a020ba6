orvane_tests(
    SynthTestSupport.cpp
    BuiltInSynthParamsTest.cpp
    BuiltInSynthPresetChoiceTest.cpp
    BuiltInSynthMasterChainTest.cpp
    BuiltInSynthTest.cpp
    AnalogVoiceModelTest.cpp
    SynthLadderTest.cpp)
