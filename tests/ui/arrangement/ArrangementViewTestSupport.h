#pragma once

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace arrviewtest
{
namespace IDs = Project::IDs;

/** Everything the view tells its listeners, one line per call. */
struct ViewCalls : UI::ArrangementView::Listener
{
    juce::StringArray lines;
    void trackSelected (int t) override { lines.add ("selected " + juce::String (t)); }
    void trackOpenRequested (int t) override { lines.add ("open " + juce::String (t)); }
    void regenerateRequested (int start, int end, const juce::Array<int>& tracks) override
    {
        juce::StringArray indices;
        for (const int t : tracks)
            indices.add (juce::String (t));
        lines.add ("regenerate " + juce::String (start) + " " + juce::String (end) + " ["
                   + indices.joinIntoString (",") + "]");
    }
};

/** The track list's own events, as a second listener beside the view. */
struct TrackListCalls : UI::TrackListComponent::Listener
{
    std::vector<std::pair<int, bool>> expands;
    void trackSelected (int) override {}
    void trackListChanged (int) override {}
    void laneExpandToggled (int t, bool e) override { expands.push_back ({ t, e }); }
};

/** The real view on a real project and an engine without a device, at the size the window gives
    it: 1268 wide leaves a lanes viewport of 1020 beside the 248 px track list. */
class ViewFixture : public ::testing::Test
{
protected:
    static constexpr int viewWidth = 1268, viewHeight = 672;

    ViewFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        project.newProject();
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (viewWidth, viewHeight);
        view->addListener (&calls);
    }

    ~ViewFixture() override
    {
        view->removeListener (&calls);
        view.reset();
        testsupport::runMessagesPostedSoFar();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void attach()
    {
        view->setProjectState (&project);
        testsupport::runMessagesPostedSoFar();
    }

    /** Removes every track, so a test builds exactly the tracks it needs. */
    void removeAllTracks()
    {
        auto mixer = project.getMixerNode();

        for (int i = mixer.getNumChildren(); --i >= 0;)
            if (mixer.getChild (i).hasType (IDs::TRACK))
                mixer.removeChild (i, nullptr);
    }

    void setTrackNames (const juce::StringArray& names)
    {
        for (int i = 0; i < names.size(); ++i)
            project.getTracks().getTrack (i).setProperty (IDs::name, names[i], nullptr);
    }

    void addNote (int track, double start, double length)
    {
        project.getTree().getChildWithName (IDs::NOTES).appendChild (Project::makeNoteNode (60, start, length, 100, track),
                                                                     nullptr);
    }

    juce::StringArray laneNames() const
    {
        juce::StringArray names;

        for (int i = 0; i < view->getTrackCount(); ++i)
            names.add (view->getTrackList().getTrackHeader (i)->trackName);

        return names;
    }

    /** A mouse event on the view at a point in its own coordinates. */
    juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods, juce::Point<float> downAt, int clicks = 1)
    {
        return testsupport::mouseEventFor (*view, p, mods, downAt, clicks);
    }

    testsupport::TempFolder temp;
    AppLookAndFeel lookAndFeel;
    hxv::AudioEngine engine;
    Project::ProjectState project;
    ViewCalls calls;
    std::unique_ptr<UI::ArrangementView> view;
};
} // namespace arrviewtest
