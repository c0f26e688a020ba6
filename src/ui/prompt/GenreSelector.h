#pragma once

#include "backend/GenreMix.h"
#include "ui/prompt/GenrePackInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The genre chooser above the prompt, with the tempo range, swing and hi-hat feel of the chosen
    pack (or the active genre mix) and a Mix button that opens the role-slot mix composer. It owns
    the genre catalogue: a built-in table at start, replaced by the backend's genres reply.
    Message thread only. */
class GenreSelector : public juce::Component, private juce::ComboBox::Listener
{
public:
    class GenreMixPopover;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The user picked a genre in the combo box. */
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
    /** The pack's display name, or the id itself when unknown or unnamed. */
    juce::String getDisplayNameFor (const juce::String& genreId) const;
    const GenrePackInfo* getCurrentGenrePack() const;
    juce::Colour getCurrentGenreColour() const;
    const juce::StringArray& getGenreIds() const noexcept { return genreIds; }
    const std::map<juce::String, GenrePackInfo>& getCatalogue() const noexcept { return catalogue; }

    /** Replaces the catalogue with the packs of a genres reply; a reply without a usable pack
        changes nothing. Tells no listener. */
    void loadCatalogueFromResponse (const juce::String& jsonText);

    /** An empty or "auto" base becomes the current genre, or "trap" while that is "auto". */
    void applyGenreMix (const GenreMix& mix);
    void clearGenreMix();
    bool isMixActive() const noexcept { return mixActive; }
    const GenreMix& getActiveMix() const noexcept { return activeMix; }
    /** Empty while no mix is active. */
    juce::String getGenreMixJson() const;
    /** "Trap + Drill rhythm mix" and the like; empty while no mix is active. */
    juce::String getRoleSlotMixSummary() const;
    void notifyGenreChanged();

    /** Shows the mix composer in a call-out box at the Mix button. */
    void openGenreMixPopover();

    /** The active mix and true after a mix is applied; the empty mix and false after one is cleared. */
    std::function<void (const GenreMix&, bool active)> onGenreMixChanged;

    // The parts a user sees, for the window and for tests.
    juce::ComboBox& getGenreCombo() noexcept { return genreCombo; }
    juce::TextButton& getMixButton() noexcept { return mixButton; }
    juce::String getBpmText() const { return bpmLabel.getText(); }
    juce::String getSwingText() const { return swingLabel.getText(); }
    juce::String getRhythmText() const { return rhythmLabel.getText(); }
    juce::Colour getRhythmTextColour() const { return rhythmLabel.findColour (juce::Label::textColourId); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void loadBuiltInCatalogue();
    void refreshInfoLabels();
    void refreshMixButton();

    juce::ComboBox genreCombo;
    juce::Label genreLabel, bpmLabel, swingLabel, rhythmLabel;
    juce::TextButton mixButton{ "Mix" };
    juce::Component colourDot;
    std::map<juce::String, GenrePackInfo> catalogue; // juce::String's operator< is case-sensitive
    juce::StringArray genreIds;
    juce::String currentGenreId{ "auto" };
    bool mixActive = false;
    GenreMix activeMix;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenreSelector)
};
