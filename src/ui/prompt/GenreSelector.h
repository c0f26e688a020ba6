#pragma once

#include "backend/GenreMix.h"
#include "ui/prompt/GenrePackInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The genre chooser above the prompt, with the tempo range, swing and hi-hat feel of the chosen
    pack. It owns the genre catalogue: a built-in table at start, replaced by the backend's
    genres reply. Message thread only. */
class GenreSelector : public juce::Component, private juce::ComboBox::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void genreChanged (const juce::String& genreId, const GenrePackInfo& pack) = 0;
    };

    GenreSelector();
    ~GenreSelector() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** False, with nothing changed, for an id the catalogue does not hold; tells no listener. */
    bool selectGenre (const juce::String& genreId);
    const juce::String& getCurrentGenreId() const noexcept { return currentGenreId; }
    juce::String getCurrentGenreDisplayName() const;
    /** The pack's display name, or the id itself when unknown. */
    juce::String getDisplayNameFor (const juce::String& genreId) const;
    const GenrePackInfo* getCurrentGenrePack() const;
    const juce::StringArray& getGenreIds() const noexcept { return genreIds; }
    /** Empty while no mix is active. */
    juce::String getGenreMixJson() const;
    void notifyGenreChanged();

    /** The active mix and whether one is active; called after a mix is applied or cleared. */
    std::function<void (const GenreMix&, bool active)> onGenreMixChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void loadBuiltInCatalogue();
    void rebuildCombo();
    void refreshInfoLabels();

    juce::ListenerList<Listener> listeners;
    std::map<juce::String, GenrePackInfo> catalogue;
    juce::StringArray genreIds;
    juce::String currentGenreId{ "auto" };
    GenreMix activeMix;
    bool mixActive = false;

    juce::ComboBox genreCombo;
    juce::Label genreLabel, bpmLabel, swingLabel, rhythmLabel;
    juce::TextButton mixButton{ "Mix" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenreSelector)
};
