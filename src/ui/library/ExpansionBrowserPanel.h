#pragma once

#include "library/InstrumentCatalog.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The expansion packs browser: installed packs and their instruments from the catalogue, shown
    in its own tool window. Message thread only. */
class ExpansionBrowserPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    ExpansionBrowserPanel() = default;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setCatalog (hxv::InstrumentCatalog* catalog);
    /** "__all__" shows every pack. */
    void setPackFilter (const juce::String& packId);
    const juce::String& getPackFilter() const noexcept { return packFilter; }
    void refreshCatalogView();

    void paint (juce::Graphics&) override;

private:
    hxv::InstrumentCatalog* catalog = nullptr;
    juce::ListenerList<Listener> listeners;
    juce::String packFilter{ "__all__" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionBrowserPanel)
};
