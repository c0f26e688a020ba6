#pragma once

/*  What one area may ask of another: a narrow interface per area that is asked things, which the
    area itself implements. An area holds none of another area's headers; it reaches the owner of a
    step through AreaContext::areas (set once every area is built, so use it only after the
    constructors have run).

    Thread: the message thread only.
*/

class TakesRequests
{
public:
    virtual ~TakesRequests() = default;
};

class StemsRequests
{
public:
    virtual ~StemsRequests() = default;
};

class RecordingRequests
{
public:
    virtual ~RecordingRequests() = default;
};

class FilesRequests
{
public:
    virtual ~FilesRequests() = default;
};

class InstrumentsRequests
{
public:
    virtual ~InstrumentsRequests() = default;
};

class MixRequests
{
public:
    virtual ~MixRequests() = default;
};

class AgentRequests
{
public:
    virtual ~AgentRequests() = default;
};

class GenerationRequests
{
public:
    virtual ~GenerationRequests() = default;
};

class RegenerationRequests
{
public:
    virtual ~RegenerationRequests() = default;
};

class ToolWindowsRequests
{
public:
    virtual ~ToolWindowsRequests() = default;
};

/** Where each area's requests go; null until the frame has built that area. */
struct AreaRequests
{
    TakesRequests* takes = nullptr;
    StemsRequests* stems = nullptr;
    RecordingRequests* recording = nullptr;
    FilesRequests* files = nullptr;
    InstrumentsRequests* instruments = nullptr;
    MixRequests* mix = nullptr;
    AgentRequests* agent = nullptr;
    GenerationRequests* generation = nullptr;
    RegenerationRequests* regeneration = nullptr;
    ToolWindowsRequests* toolWindows = nullptr;
};
