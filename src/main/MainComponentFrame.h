#pragma once

#include "main/AreaContext.h"

class MainComponent;

/** The main window's side of AreaFrame: what is the window's own that the areas ask of it, and the window's part of
    what the areas announce. Owned by the window, which it outlives only as its member; message
    thread only. */
class MainComponentFrame final : public AreaFrame,
                                 private AreaAnnouncements::Listener
{
public:
    explicit MainComponentFrame (MainComponent& window) noexcept : main (window) {}

    /** The window follows what the areas announce, after every area built so far. */
    void followAnnouncements (AreaAnnouncements& announcements);

    void setStatusText (const juce::String& text) override;
    const juce::String& getStatusText() const override;
    void showStatusMessage (const juce::String& text, bool isError) override;
    void keepNotice (const juce::String& text) override;
    void gatherBackendError (const juce::String& message) override;
    void showWarning (const juce::String& title, const juce::String& message) override;
    void repaintFrame() override;
    void layOutFrame() override;
    juce::Component& getFrameComponent() override;
    void updateWorkspaceModes() override;
    EngineMidiRefresh& getMidiRefresh() override;
    void showArmedOverrides() override;

    bool isBackendConnected() const override;
    void reconnectBackend() override;

private:
    // AreaAnnouncements::Listener: the content counter, the workspace's modes and a repaint.
    void songReplaced() override;
    void projectLoaded (bool audioFile) override;

    MainComponent& main;

    JUCE_DECLARE_NON_COPYABLE (MainComponentFrame)
};
