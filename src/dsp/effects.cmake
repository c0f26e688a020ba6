orvane_sources(
    AudioTrackChorusProcessor.cpp
    AudioTrackFilterProcessor.cpp
    Biquad.cpp
    ClipperProcessor.cpp
    CombReverb.cpp
    CompressorProcessor.cpp
    DelayProcessor.cpp
    EQProcessor.cpp
    FxChainUnitTypes.cpp
    FxUnitDescriptions.cpp
    GainProcessor.cpp
    LimiterProcessor.cpp
    MSProcessor.cpp
    MixLimits.cpp
    MixerGraph.cpp
    MultibandProcessor.cpp
    OnePole.cpp
    PanProcessor.cpp
    PeakCompressor.cpp
    PeakLimiter.cpp
    ProcessorBase.cpp
    ReverbProcessor.cpp
    SaturationProcessor.cpp
    TrackFxChain.cpp
    TrackFxChainBuilder.cpp
    TransientShaperProcessor.cpp
    WetDryMix.cpp)

# The comb reverb must give the framework reverb's roundings: no fused multiply-adds there.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/CombReverb.cpp APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
