#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One change of a genre-pack proposal. */
struct GenrePackFieldChange
{
    juce::String path;
    juce::String before;
    juce::String after;
    juce::String rationale;
    juce::String line;   // a change given as one plain text line

    static GenrePackFieldChange fromVar (const juce::var& value);
};

/** A change to a genre pack that the backend proposes, with its evidence and scores. */
struct GenrePackProposal
{
    juce::String proposalId;
    juce::String genreId;
    juce::String status { "pending" };
    juce::String baseVersion;
    juce::String proposedVersion;
    juce::String createdUtc;
    int signalCount = 0;
    int sessionCount = 0;
    juce::String summary;
    std::vector<GenrePackFieldChange> fieldChanges;
    juce::var fieldsBefore;   // an object or array, else void
    juce::var fieldsAfter;
    bool hasScores = false;
    double genreAdherence = 0.0;
    double producerKeepRate = 0.0;
    double diversityEntropy = 0.0;
    bool dominates = false;
    bool zeroRegression = true;
    juce::StringArray negativePatternNotes;
    bool requiresHumanApproval = true;

    /** A value that is not an object gives the default proposal. */
    static GenrePackProposal fromVar (const juce::var& value);
};
