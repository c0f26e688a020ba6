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
        virtual void expansionListRequested() {}
        virtual void expansionInstrumentsRequested (const juce::String& /*expansionId*/) {}
        virtual void expansionResolveRequested (const juce::String& /*instrument*/, const juce::String& /*genre*/) {}
        virtual void expansionImportRequested (const juce::String& /*folderPath*/) {}
        virtual void expansionScanRequested (const juce::String& /*folderPath*/) {}
        virtual void expansionEnableToggled (const juce::String& /*expansionId*/, bool /*enabled*/) {}
        virtual void packFolderIndexed (const juce::String& /*folderPath*/, bool /*copiedIntoLibrary*/) {}
        virtual void catalogPreferenceSaved (const juce::String& /*itemName*/) {}
        virtual void catalogInstrumentChosen (const juce::String& /*instrumentId*/) {}
        virtual void scanVst3Requested() {}
    };

    ExpansionBrowserPanel() = default;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setCatalog (hxv::InstrumentCatalog* catalog);
    /** "__all__" shows every pack. */
    void setPackFilter (const juce::String& packId);
    const juce::String& getPackFilter() const noexcept { return packFilter; }
    void refreshCatalogView();

    /** The backend's answers, shown as they come. */
    void setExpansionList (const juce::String& json);
    void showExpansionInstruments (const juce::String& json);
    void showResolveResult (const juce::String& json);
    void showResolving (const juce::String& instrument, const juce::String& genre);
    const juce::StringArray& getExpansionNames() const noexcept { return expansionNames; }
    const juce::String& getResolutionText() const noexcept { return resolutionText; }
    const juce::String& getInstrumentsText() const noexcept { return instrumentsText; }

    void paint (juce::Graphics&) override;

private:
    hxv::InstrumentCatalog* catalog = nullptr;
    juce::ListenerList<Listener> listeners;
    juce::String packFilter{ "__all__" };
    juce::StringArray expansionNames;
    juce::String resolutionText, instrumentsText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionBrowserPanel)
};
