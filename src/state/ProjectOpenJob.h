#pragma once

#include "state/AppState.h"
#include "util/FileReadJob.h"

/** Reads one project file at a time on a worker thread; the caller adopts it on the message thread. */
class ProjectOpenJob : public util::FileReadJob<AppState::ReadProject>
{
public:
    ProjectOpenJob()
        : FileReadJob ([] (const juce::File& file, std::atomic<float>& progress, const std::atomic<bool>& cancelled)
                       { return AppState::readProject (file, { &progress, &cancelled }); })
    {
    }
};
