// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "ui/Palette.h"
#include "ui/arrangement/ArrangementPainting.h"

#include <cmath>

namespace UI
{
namespace
{
namespace IDs = Project::IDs;

juce::Colour laneColour (int index)
{
    static constexpr juce::uint32 colours[] = { 0xff4fc3f7, 0xffffb74d, 0xff81c784, 0xffba68c8,
                                                0xffe57373, 0xff4db6ac, 0xfff06292, 0xffaed581 };
    return juce::Colour (colours[(size_t) juce::jmax (0, index) % std::size (colours)]);
}
} // namespace

ArrangementView::ArrangementView (hxv::AudioEngine& audioEngine)
    : engine (audioEngine)
{
    setOpaque (true);
    startTimerHz (30);
}

ArrangementView::~ArrangementView() { setProjectState (nullptr); }

void ArrangementView::setProjectState (Project::ProjectState* state)
{
    if (project == state)
        return;

    if (project != nullptr)
        project->removeListener (this);

    project = state;

    if (project != nullptr)
        project->addListener (this);

    rebuildLanes();
}

void ArrangementView::setBpm (int newBpm)
{
    bpm = juce::jlimit (40, 240, newBpm);
    updateLaneComponents();
    repaint();
}

void ArrangementView::selectTrack (int trackIndex)
{
    selectedTrack = trackIndex;
    updateLaneComponents();
    repaint();
}

void ArrangementView::setRecordTargetTrack (int trackIndex, bool record, bool overdub)
{
    recordTarget = trackIndex;
    recordTargetRecord = trackIndex >= 0 && record;
    recordTargetOverdub = trackIndex >= 0 && overdub;
    repaint();
}

void ArrangementView::performHeaderMenuItem (int trackIndex, int item)
{
    switch (item)
    {
        case openVocalFxChain:
            listeners.call ([trackIndex] (Listener& l) { l.vocalFxChainRequested (trackIndex); });
            break;
        case loadSoundFont:
            listeners.call ([trackIndex] (Listener& l) { l.loadSoundFontRequested (trackIndex); });
            break;
        case loadSfz:
            listeners.call ([trackIndex] (Listener& l) { l.loadSfzRequested (trackIndex); });
            break;
        case togglePluginEditor:
            if (onPluginEditorToggled != nullptr)
                onPluginEditorToggled (trackIndex);
            listeners.call ([trackIndex] (Listener& l) { l.pluginEditorToggled (trackIndex); });
            break;
        case toggleSynthControls:
            if (onSynthControlsToggled != nullptr)
                onSynthControlsToggled (trackIndex);
            listeners.call ([trackIndex] (Listener& l) { l.synthControlsToggled (trackIndex); });
            break;
        default:
            break;
    }
}

void ArrangementView::toggleLiveMix()
{
    // Switching needs both a master file and the MIDI sequence.
    if (!engine.isAudioFileLoaded() || !engine.hasPlayableContent())
        return;

    const bool liveMix = !engine.isMidiSequenceMode();

    if (onLiveMixToggled != nullptr)
        onLiveMixToggled (liveMix);
    else
        engine.setMidiSequenceMode (liveMix);
}

void ArrangementView::reportStatus (const juce::String& text, bool isError)
{
    listeners.call ([&] (Listener& l) { l.statusMessage (text, isError); });
}

juce::Rectangle<int> ArrangementView::getRecordSwitchBounds (int trackIndex) const
{
    return { headerWidth - 48, rulerHeight + trackIndex * laneHeight + 26, 20, 16 };
}

juce::Rectangle<int> ArrangementView::getOverdubSwitchBounds (int trackIndex) const
{
    return { headerWidth - 26, rulerHeight + trackIndex * laneHeight + 26, 20, 16 };
}

void ArrangementView::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();

    if (pos.y < rulerHeight || pos.x >= headerWidth)
        return;

    const int index = (pos.y - rulerHeight) / laneHeight;

    if (index < 0 || index >= (int) lanes.size())
        return;

    if (!lanes[(size_t) index].audio && getRecordSwitchBounds (index).contains (pos))
    {
        const bool on = !(recordTarget == index && recordTargetRecord);
        listeners.call ([index, on] (Listener& l) { l.recordArmToggled (index, on); });
        return;
    }

    if (!lanes[(size_t) index].audio && getOverdubSwitchBounds (index).contains (pos))
    {
        const bool on = !(recordTarget == index && recordTargetOverdub);
        listeners.call ([index, on] (Listener& l) { l.overdubToggled (index, on); });
        return;
    }

    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (openVocalFxChain, "Open Vocal FX Chain...");
        menu.addItem (loadSoundFont, "Load SF2/SoundFont...");
        menu.addItem (loadSfz, "Load SFZ Instrument...");
        menu.addItem (togglePluginEditor, "Open/Close Plugin Editor");
        menu.addItem (toggleSynthControls, "Synth Controls");
        juce::Component::SafePointer<ArrangementView> safeThis (this);
        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [safeThis, index] (int item)
                            {
                                if (safeThis != nullptr && item > 0)
                                    safeThis->performHeaderMenuItem (index, item);
                            });
        return;
    }

    selectTrack (index);
    listeners.call ([index] (Listener& l) { l.trackSelected (index); });
}

juce::StringArray ArrangementView::getTrackNames() const
{
    juce::StringArray names;

    for (const auto& lane : lanes)
        names.add (lane.name);

    return names;
}

int ArrangementView::computeSongLengthBars() const
{
    double endBeats = 0.0;

    for (const auto& lane : lanes)
        for (const auto& note : lane.notes)
            endBeats = juce::jmax (endBeats, (double) note.getRight());

    auto bars = (int) std::ceil (endBeats / 4.0);
    bars = (bars + 3) / 4 * 4;
    return bars < 12 ? 8 : bars;
}

void ArrangementView::setMasterReferenceMode (bool masterActive)
{
    masterReference = masterActive;
    repaint();
}

ArrangementGeometry ArrangementView::getGeometry() const
{
    // This form has no toolbar: the ruler row is the strip, and the song is fitted to the width.
    ArrangementGeometry geometry;
    geometry.width = getWidth();
    geometry.height = getHeight();
    geometry.toolbarHeight = 0;
    geometry.stripHeight = rulerHeight;
    geometry.headerColumnWidth = headerWidth;
    geometry.bpm = bpm;
    geometry.zoom = pixelsPerBar() / (100.0 * 240.0 / juce::jmax (bpm, 40));
    return geometry;
}

bool ArrangementView::deleteSelectedAudioClip()
{
    if (project == nullptr || selectedAudioClip.isEmpty())
        return false;

    const auto clipId = selectedAudioClip;
    clipSelected (-1, {}, true);
    return project->deleteAudioClip (clipId);
}

void ArrangementView::setLoopRegion (int firstBar, int endBar, bool loopOn)
{
    const int limit = juce::jmax (computeSongLengthBars(), 1024);
    loopRegion = { true, juce::jlimit (0, limit, firstBar), juce::jlimit (0, limit, endBar), loopOn };
    repaint();
}

void ArrangementView::clearLoopRegion()
{
    loopRegion = {};
    repaint();
}

//==============================================================================
void ArrangementView::rebuildLanes()
{
    lanes.clear();

    if (project != nullptr)
    {
        const auto mixer = project->getMixerNode();

        for (const auto& track : mixer)
        {
            if (!track.hasType (IDs::TRACK))
                continue;

            Lane lane;
            lane.index = track.getProperty (IDs::index, (int) lanes.size());
            lane.name = track.getProperty (IDs::name, "Track " + juce::String (lanes.size() + 1)).toString();
            lane.audio = track.getProperty (IDs::trackType).toString() == "audio";
            lane.muted = track.getProperty (IDs::mute, false);
            lanes.push_back (std::move (lane));
        }

        for (const auto& note : project->getTree().getChildWithName (IDs::NOTES))
        {
            const int track = note.getProperty (IDs::c, 0);

            for (auto& lane : lanes)
                if (lane.index == track)
                    lane.notes.push_back ({ (float) (double) note.getProperty (IDs::s, 0.0),
                                            (float) (int) note.getProperty (IDs::n, 60),
                                            (float) (double) note.getProperty (IDs::l, 0.25),
                                            1.0f });
        }
    }

    songBars = computeSongLengthBars();
    updateLaneComponents();
    repaint();
}

float ArrangementView::pixelsPerBar() const
{
    const int lanesWidth = juce::jmax (1, getWidth() - headerWidth);
    return (float) lanesWidth / (float) juce::jmax (1, songBars);
}

float ArrangementView::playheadXFor (double seconds) const
{
    const auto secondsPerBar = 240.0 / juce::jmax (1, bpm);
    return headerWidth + (float) (juce::jmax (0.0, seconds) / secondsPerBar) * pixelsPerBar();
}

TrackLaneContent* ArrangementView::getLaneComponent (int trackIndex) const
{
    for (const auto& lane : laneComponents)
        if (lane->getTrackIndex() == trackIndex)
            return lane.get();

    return nullptr;
}

void ArrangementView::clipSelected (int trackIndex, const juce::String& clipId, bool audio)
{
    // At most one clip, MIDI or audio, is selected in the whole arrangement.
    selectedAudioClip = audio ? clipId : juce::String();

    for (const auto& lane : laneComponents)
    {
        const bool own = lane->getTrackIndex() == trackIndex;
        lane->setSelectedAudioClip (audio && own ? clipId : juce::String());
        lane->setSelectedMidiClip (!audio && own ? clipId : juce::String());
    }
}

void ArrangementView::updateLaneComponents()
{
    // Lanes beyond the track count go from the end; the others change in place.
    while (laneComponents.size() > lanes.size())
        laneComponents.pop_back();

    while (laneComponents.size() < lanes.size())
    {
        const int position = (int) laneComponents.size();
        auto lane = std::make_unique<TrackLaneContent> (lanes[(size_t) position].index, engine, &waveformCache);
        juce::Component::SafePointer<ArrangementView> safeThis (this);

        lane->onTrackSelected = [safeThis] (int index)
        {
            if (safeThis == nullptr)
                return;

            safeThis->selectTrack (index);
            safeThis->listeners.call ([index] (Listener& l) { l.trackSelected (index); });
        };
        lane->onMidiClipSelected = [safeThis] (int index, const juce::String& clipId)
        {
            if (safeThis != nullptr)
                safeThis->clipSelected (index, clipId, false);
        };
        lane->onAudioClipSelected = [safeThis] (int index, const juce::String& clipId)
        {
            if (safeThis != nullptr)
                safeThis->clipSelected (index, clipId, true);
        };
        lane->onClipOpenRequested = [safeThis] (int index, double startBeat, double endBeat)
        {
            if (safeThis != nullptr)
                safeThis->listeners.call ([=] (Listener& l) { l.clipOpenRequested (index, startBeat, endBeat); });
        };

        addAndMakeVisible (*lane);
        laneComponents.push_back (std::move (lane));
    }

    for (size_t i = 0; i < lanes.size(); ++i)
    {
        auto& lane = *laneComponents[i];
        const auto& info = lanes[i];
        lane.setTrackIndex (info.index);
        lane.setLaneKind (info.audio ? TrackLaneContent::audioLane : TrackLaneContent::midiLane);
        lane.setBpm (bpm);
        lane.setTrackInfo (info.name, laneColour ((int) i).getARGB(), (int) i == selectedTrack);

        if (project != nullptr)
            lane.setProjectState (project);
        else
            lane.repaint();
    }

    layoutLaneComponents();
}

void ArrangementView::layoutLaneComponents()
{
    const int lanesWidth = juce::jmax (1, getWidth() - headerWidth);
    // The first form fits the song to the width: one bar is pixelsPerBar wide at the lanes' scale.
    const auto zoom = pixelsPerBar() / (100.0f * 240.0f / (float) juce::jmax (bpm, 40));

    for (size_t i = 0; i < laneComponents.size(); ++i)
    {
        auto& lane = *laneComponents[i];
        lane.setHorizontalZoom (zoom);
        lane.setVisibleArea (0, lanesWidth);
        lane.setBounds (headerWidth, rulerHeight + (int) i * laneHeight, lanesWidth, laneHeight - 1);
    }
}

void ArrangementView::resized() { layoutLaneComponents(); }

void ArrangementView::handleAsyncUpdate() { rebuildLanes(); }

void ArrangementView::timerCallback()
{
    const auto position = engine.getCurrentPosition();

    if (std::abs (position - lastPlayhead) > 0.005)
    {
        // Only the strips under the old and the new playhead are painted again, so the lanes do
        // not redraw every clip thirty times a second.
        const auto oldX = playheadXFor (lastPlayhead);
        lastPlayhead = position;

        for (const auto& lane : laneComponents)
            lane->setPlayheadSeconds (position);

        for (const auto x : { oldX, playheadXFor (position) })
            repaint (juce::Rectangle<float> (x - 2.0f, 0.0f, 4.0f, (float) getHeight()).getSmallestIntegerContainer());
    }
}

void ArrangementView::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    const auto geometry = getGeometry();
    paintArrangementFrame (g, geometry, {},
                           [this, &geometry] (juce::Graphics& rulerGraphics, juce::Rectangle<int> ruler)
                           {
                               RulerContent content;
                               content.sections = songSections;
                               content.songBars = songBars;
                               paintRuler (rulerGraphics, ruler, geometry, overlays, content);
                           });

    // Lanes with their headers.
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& lane = lanes[i];
        const int y = rulerHeight + (int) i * laneHeight;
        const auto colour = laneColour ((int) i);

        g.setColour (Palette::colour (Palette::panelBackground));
        g.fillRect (0, y, headerWidth, laneHeight - 1);
        g.setColour (colour);
        g.fillRect (0, y, 4, laneHeight - 1);
        g.setColour (Palette::colour (lane.muted ? Palette::disabledText : Palette::primaryText));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (lane.name, 12, y + 6, headerWidth - 18, 18, juce::Justification::centredLeft, true);
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (11.0f);
        g.drawText (lane.audio ? "Audio" : "MIDI",
                    12,
                    y + 26,
                    headerWidth - 18,
                    16,
                    juce::Justification::centredLeft);

        if (!lane.audio)
        {
            const auto drawSwitch = [&g] (juce::Rectangle<int> r, const char* text, bool on, juce::uint32 onColour)
            {
                g.setColour (juce::Colour (on ? onColour : Palette::fieldBackground));
                g.fillRoundedRectangle (r.toFloat(), 3.0f);
                g.setColour (Palette::colour (on ? Palette::primaryText : Palette::secondaryText));
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                g.drawText (text, r, juce::Justification::centred);
            };
            const bool target = recordTarget == (int) i;
            drawSwitch (getRecordSwitchBounds ((int) i), "R", target && recordTargetRecord, Palette::error);
            drawSwitch (getOverdubSwitchBounds ((int) i), "O", target && recordTargetOverdub, 0xffffb74d);
        }

        if ((int) i == selectedTrack)
        {
            g.setColour (Palette::colour (Palette::accent).withAlpha (0.6f));
            g.drawRect (0, y, headerWidth, laneHeight - 1, 1);
        }

        // The lane itself is a child component that paints its clips.
        g.setColour (Palette::colour (Palette::frameOutline));
        g.drawHorizontalLine (y + laneHeight - 1, 0.0f, (float) area.getWidth());
    }

    if (lanes.empty())
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (14.0f);
        g.drawText ("No tracks yet - describe a song in the prompt panel and press Generate",
                    area.withTrimmedTop (rulerHeight),
                    juce::Justification::centred);
    }
}

void ArrangementView::paintOverChildren (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    const auto geometry = getGeometry();
    paintGridLines (g, geometry);
    paintBarOverlays (g,
                      geometry,
                      overlays,
                      overlays.regenerating ? getBarOverlayRects (overlays.regeneratingStartBar,
                                                                  overlays.regeneratingEndBar,
                                                                  overlays.regeneratingTrackNames)
                                            : std::vector<juce::Rectangle<float>>(),
                      overlays.repaired ? getBarOverlayRects (overlays.repairedStartBar,
                                                              overlays.repairedEndBar,
                                                              overlays.repairedTrackNames)
                                        : std::vector<juce::Rectangle<float>>());

    // Playhead.
    const auto playheadX = playheadXFor (lastPlayhead);
    g.setColour (Palette::colour (masterReference ? Palette::warning : Palette::accent));
    g.drawLine (playheadX, 0.0f, playheadX, (float) area.getHeight(), 1.5f);
}
} // namespace UI
