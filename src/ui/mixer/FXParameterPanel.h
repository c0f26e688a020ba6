#pragma once

#include "ui/FXUnit.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/mixer/FxResponseGraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The parameters of the one selected effect unit: a response graph and a grid of knobs and
    buttons. It keeps its own copy of the unit and reports edits; the host stores them.
    Message thread only. */
class FXParameterPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A finished edit, to be stored in the chain. */
        virtual void parameterCommitted (const juce::String& unitId, const juce::String& parameterId, float value) = 0;
        /** A live value during an edit; the edits of one gesture end with one commit. */
        virtual void parameterChanging (const juce::String& unitId, const juce::String& parameterId, float value) = 0;
        /** A knob was taken hold of: the values that follow, up to its commit, are one gesture. */
        virtual void parameterGestureStarted() = 0;
    };

    FXParameterPanel();
    ~FXParameterPanel() override;

    /** Rebuilds every control for the unit, also when it is the one already shown. */
    void showModule (const FXUnit& unit);
    void clearModule();
    void setModuleActive (bool active);
    float getCurrentValue (const juce::String& parameterId, float fallback) const;

    bool isShowingModule() const noexcept { return shown; }
    const FXUnit& getShownModule() const noexcept { return unit; }
    juce::String getTitleText() const { return titleLabel.getText(); }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::Rectangle<float> getGraphArea() const noexcept { return graphArea; }
    int getNumControls() const noexcept { return (int) controls.size(); }
    juce::Component* getControl (int index) const;
    juce::Label* getValueLabel (int index) const;
    const FxResponseGraph& getGraph() const noexcept { return graph; }

    /** Draws the response graph of the shown unit into the area. */
    void drawModuleGraph (juce::Graphics& g, juce::Rectangle<float> area);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void rebuildEditors();
    void rebuildGraph();
    void store (int index, float value);
    void knobChanged (int index);
    void knobDragEnded (int index);
    void toggleClicked (int index);
    void choiceClicked (int index);
    /** A button's value: live first, then final, unless a listener deleted the panel. */
    void reportClick (const juce::String& unitId, const juce::String& parameterId, float value);
    void styleChoice (juce::TextButton& button, bool on) const;
    juce::Colour accentColour() const;

    FXUnit unit;
    bool shown = false;
    juce::Label titleLabel, statusLabel;
    juce::Rectangle<float> graphArea;
    std::vector<FxParameterSpec> specs;
    std::vector<bool> dragging;
    std::vector<float> valueAtDragStart;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<juce::Label>> nameLabels, valueLabels;
    juce::ListenerList<Listener> listeners;
    FxResponseGraph graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXParameterPanel)
};
