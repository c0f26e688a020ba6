#pragma once

/*  What happened in one area that others follow.

    What it is for: an area that did something others must follow (applied a result, replaced the
    song, loaded a project, saw the backend link change) announces it once here; each area that
    cares listens and does its own part. The announcing area neither knows nor calls the others.

    What it must never do: carry a request (an ask that wants an answer or a step done by one owner
    goes through that owner's interface in main/AreaRequests.h), or change the order listeners were
    added in: they are told in that order, so what the window shows stays the same run to run.

    Thread: the message thread only.
*/

#include "util/ThreadChecks.h"

#include <algorithm>
#include <vector>

struct AppliedGeneration;
struct GenerationResult;

class AreaAnnouncements
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A generation's or a regeneration's result is now in the project and the engine. */
        virtual void resultApplied (const GenerationResult&, const AppliedGeneration&) {}
        /** Another song is replacing the project's (a file being opened, a revert), told before
            the new content is written. */
        virtual void songReplaced() {}
        /** A MIDI, audio or other file was opened into the window and the engine (a project
            file's load is the application state's own notice). */
        virtual void projectLoaded (bool /*audioFile*/) {}
        /** The backend link came up or went down. */
        virtual void backendLinkChanged (bool /*up*/) {}
    };

    void addListener (Listener* listener)
    {
        ORVANE_ASSERT_MESSAGE_THREAD;
        if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back (listener);
    }

    void removeListener (Listener* listener)
    {
        ORVANE_ASSERT_MESSAGE_THREAD;
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    }

    void announceResultApplied (const GenerationResult& result, const AppliedGeneration& applied)
    {
        tell ([&] (Listener& l) { l.resultApplied (result, applied); });
    }
    void announceSongReplaced() { tell ([] (Listener& l) { l.songReplaced(); }); }
    void announceProjectLoaded (bool audioFile) { tell ([=] (Listener& l) { l.projectLoaded (audioFile); }); }
    void announceBackendLinkChanged (bool up) { tell ([=] (Listener& l) { l.backendLinkChanged (up); }); }

private:
    template <typename Call>
    void tell (Call&& call)
    {
        ORVANE_ASSERT_MESSAGE_THREAD;
        // A copy: a listener may remove itself (its area going) while it is told.
        const auto current = listeners;
        for (auto* listener : current)
            if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
                call (*listener);
    }

    std::vector<Listener*> listeners;
};
