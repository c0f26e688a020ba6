#pragma once

#include "backend/JsonRpcClient.h"
#include "ui/workspace/NeuralStemConditioning.h"
#include "ui/workspace/VisualizationPanel.h"

#include <juce_core/juce_core.h>

/** The texts and request bodies of a neural stem job: pure, any thread. */

/** "C" for an empty text; else its first character upper-cased, cut to 16 characters. */
juce::String normaliseTonic (const juce::String& text);

struct StemKey
{
    juce::String tonic;
    juce::String mode;
};

/** A key text such as "f#m", "A Major" or "D Dorian" as tonic and mode word; the default mode
    (lower-cased, "minor" when empty) fills in where the text names none. */
StemKey parseKeyText (const juce::String& keyText, const juce::String& defaultMode);

/** Empty, "auto", "auto-detect" or "auto_detect", any case. */
bool isAutoGenre (const juce::String& genre);

/** "vocal_texture" gives "Vocal Texture"; an empty role "Lead". */
juce::String formatRoleName (const juce::String& role);

/** The genre the stem is asked for: the last result's, then the last request's, unless automatic;
    else "cinematic" for orchestral words in the prompts, else whichever of the two is not empty. */
juce::String resolveStemGenre (const juce::String& resultGenre, const juce::String& requestGenre,
                               const juce::String& requestPrompt, const juce::String& stemPrompt);

/** The one-line "stems/generate" JSON-RPC body. The bed goes in only when that file exists and the
    mode is not "prompt_only"; prewindowed says the bed holds exactly the stem's bars. */
juce::String buildStemGenerateRequest (const VisualizationPanel::NeuralStemUiRequest& request,
                                       const juce::String& jobId, const juce::String& genre, double tempo,
                                       const juce::String& keyText, const juce::File& bedFile,
                                       const juce::File& stemsFolder, bool prewindowed);

/** What the user reads when a generate call brought no stem. */
juce::String describeStemFailure (const JsonRpcResponse& response);

/** "Added Neural Lead stem at Bar 1", with the muted tracks when there are any. */
juce::String formatStemAddedMessage (const juce::String& roleName, int bar, const juce::StringArray& mutedNames,
                                     bool switchedToLiveMix);

/** "Rendering Bar 1-8 rhythm bed..." and the like. */
juce::String stemBedStatusText (const juce::String& mode, int startBar, int bars);
/** The warning when a bed came out silent or failed. */
juce::String stemBedFallbackText (const juce::String& mode, const juce::String& role);
/** "Generating Neural Lead stem..." or "Refining Neural ..." with how it is conditioned. */
juce::String stemLaunchStatusText (bool refining, const juce::String& role, const juce::String& mode,
                                   bool conditioned);
