#pragma once

#include "main/BackendLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

class MainComponent;

namespace Project
{
class ProjectState;
}

namespace UI
{
class AudioStemInspector;
class TrackHeaderComponent;
}

namespace testsupport
{
class DisplayInput;

/** Backend settings that reach nothing: free ports and a launcher without an interpreter, so the
    window starts as it would on a machine without Python. Logs go into the folder. */
BackendLink::Settings offlineBackend (const juce::File& folder);

/** Backend settings for a stand-in that already listens on oscPort and replies to replyPort; the
    launcher adopts it instead of starting another. A replyPort from heldUdpPort comes with its socket. */
BackendLink::Settings standInBackend (const juce::File& folder, int oscPort, int replyPort);

/** Three project takes on the track at `trackIndex` under the base name "Keys", each one note
    (61, 62 and 63), with the undo history cleared afterwards. */
void addKeysTakes (Project::ProjectState& project, int trackIndex);

/** The texts of the showing text buttons under root that the look-and-feel would cut short, each
    with its width. */
juce::StringArray cutButtonTexts (juce::Component& root);

/** Every showing text under root that is drawn shortened, as its look-and-feel draws it: the texts
    of buttons, toggles, labels and combo boxes cut or ended with an ellipsis, the hints of empty
    text fields, and read-only text fields (notices) whose text runs past their edge with no scroll
    bar to reach it. Each names its kind, its text and its size. */
juce::StringArray cutTexts (juce::Component& root);

/** What the label draws of `text`, by the rules its look-and-feel draws with, without the spaces:
    the whole text when it fits, else something shorter or with an ellipsis. */
juce::String drawnText (juce::Label& label, const juce::String& text);
juce::String drawnText (juce::Label& label);

/** True when the label is showing and draws all of its text. */
bool drawsWhole (juce::Label& label);

/** True when the box is showing and draws all of its text, or of its text for no choice. */
bool drawsWhole (juce::ComboBox& box);

/** Puts the window on the display at 1100x700 as the application shows it: nothing asks the
    display for the focus on its behalf, so only a user's clicks give it. Waits until it shows. */
void showAtDefaultSizeOnTheDisplay (juce::Component& window, int settleMs);
/** The alert box on the screen, top first; null when none shows. */
juce::AlertWindow* shownAlert();
/** The box's button with this text, or null. */
juce::TextButton* alertButton (juce::AlertWindow& alert, const juce::String& text);

/** Clicks the empty canvas below the arrangement's lanes through the display, as a user does before
    a shortcut: a text field that has the keyboard lets go of it. The window is on the desktop. */
void clickTheEmptyCanvas (MainComponent& window);

/** Clicks the shown menu item with this text where it is on the screen, once a menu shows, and
    waits for the menus to go; says what was shown when the item is not there. */
::testing::AssertionResult clickMenuItem (DisplayInput& input, const juce::String& text);

/** Clicks the stem inspector's Chop to Pads through the display, opening its Quick Chop row first
    when it is closed. The inspector is showing. */
::testing::AssertionResult clickChopToPads (DisplayInput& input, UI::AudioStemInspector& stem);

/** Presses the key (an X keysym) with Control held, and Shift when asked, and waits until the undo
    manager has taken one step back (or forward, for `redo`); says what it holds when it has not. */
::testing::AssertionResult pressUndoKey (DisplayInput& input, juce::UndoManager& undo, bool redo,
                                         unsigned long keysym, bool withShift = false);

/** Chooses the item with this id from the header's instrument box with the pointer: clicks the box
    where it is on the screen until its menu shows, then the item through its submenus, and waits
    until the header has been handed the choice; says what was shown when it could not. The window
    is on the desktop. */
::testing::AssertionResult chooseInstrument (UI::TrackHeaderComponent& header, int itemId);
/** The same for the catalogue's instrument with this id, wherever the shown menu lists it. */
::testing::AssertionResult chooseCatalogueInstrument (UI::TrackHeaderComponent& header, const juce::String& id);
} // namespace testsupport
