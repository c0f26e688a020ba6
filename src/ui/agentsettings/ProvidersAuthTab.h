/*
 * Declares the page together with its viewport, frame and registry types, and holds all the state
 * that outlasts a single row. Rows are owned by one array and found by provider id through maps of
 * plain pointers, which each setSettings call builds anew. Deadlines and sign-in methods are
 * stored apart from the rows and survive that. Everything is plain member state without locks, to
 * be used on the JUCE message thread like other components.
 */
#pragma once

#include "ui/agentsettings/AgentSettingsContent.h"
#include "ui/agentsettings/ProvidersPageCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** The "Providers & Auth" page: the backend's provider instances as BYOK and ACP rows, the model
    storage, RSI and neural-stems cards, the two add-instance forms and a status line. It keeps the
    pending probes and sign-ins so that a busy button stays busy until its reply or deadline. */
class AgentSettingsContent::ProvidersAuthTab : public juce::Component,
                                               private juce::Timer
{
public:
    // Only named here; the .cpp includes their full definitions, which keeps the row headers out
    // of every user of this one.
    class ByokProviderRow;
    class AcpProviderRow;
    class UpdateCard;

    /** The page's viewport; it tells a user's scroll apart from the page's own moves. */
    class ScrollDetectingViewport : public juce::Viewport
    {
    public:
        // Called when the visible position changes while no quiet move is under way; may be left
        // unset.
        std::function<void()> onUserScroll;
        void setViewPositionQuietly (int x, int y);
        void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
        // Above 0 while setViewPositionQuietly is moving the view.
        int quietCounter = 0;

    private:
        // The position at the last visibleAreaChanged call, by which a move is told from a mere
        // change of size.
        int lastX = 0, lastY = 0;
    };

    /** The frame behind each add-instance form. */
    class CardPanelFrame : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    // One entry of the backend's registry as text. registryId is never empty in the stored list;
    // the other texts are empty when the reply lacks them.
    struct RegistryEntry
    {
        juce::String registryId, displayName, driverKind, providerPreset, command;
        juce::StringArray args;
        juce::String baseUrl, defaultModel, authHint, description;
        bool installed = false;
    };

    // In milliseconds. The two deadlines are added to the current time when a request is marked,
    // so a probe marked at 1000 is pending until 26000.
    static constexpr juce::int64 probeDeadlineMs = 25000;
    static constexpr juce::int64 loginDeadlineMs = 15000;
    static constexpr juce::int64 highlightMs = 1800;

    explicit ProvidersAuthTab (AgentSettingsContent& owner);
    // Defined in the .cpp, because deleting the update card needs its full type.
    ~ProvidersAuthTab() override;

    /** The three cards of the page; a missing one keeps its heading over an empty frame. */
    void setProvidersCards (std::unique_ptr<ProvidersPageCard> modelStorage, std::unique_ptr<ProvidersPageCard> rsi,
                            std::unique_ptr<ProvidersPageCard> neuralStems);
    // This getter and the next two return null while the card is missing; the tab keeps ownership,
    // and the next setProvidersCards call deletes the card.
    ProvidersPageCard* getModelStorageCard() const noexcept { return modelStorageCard.get(); }
    ProvidersPageCard* getRsiCard() const noexcept { return rsiCard.get(); }
    ProvidersPageCard* getNeuralStemsCard() const noexcept { return neuralStemsCard.get(); }

    void setSettings (const juce::var& settings);
    void setRegistry (const juce::var& registry);
    void onProbeResult (const juce::var& reply);
    void onLoginResult (const juce::var& reply);

    bool isProbePending (const juce::String& providerId) const;
    bool isLoginPending (const juce::String& providerId) const;
    void markProbePending (const juce::String& providerId);
    void markLoginPending (const juce::String& providerId);
    juce::String authMethodFor (const juce::String& providerId) const;
    void setStatusText (const juce::String& text, juce::Colour colour);

    // Takes an absolute time in milliseconds, so a caller adds the wanted length to the current
    // time.
    void setHighlight (juce::int64 deadlineMs);
    // Also clears a highlight that has run out.
    bool isHighlightActive();
    void revealNeuralStemsSection();

    // The add-instance forms
    void applyPresetHints();
    void addByokInstance();
    void addRegistryInstance();
    void addCustomAcpHost();

    //==============================================================================
    // For the dialog and its tests
    ScrollDetectingViewport& getViewport() noexcept { return viewport; }
    juce::Component& getPage() noexcept { return page; }
    juce::Label& getStatusLine() noexcept { return statusLine; }
    juce::Label& getNeuralStemsHeading() noexcept { return neuralStemsHeading; }
    // The constructor creates the card, so the reference holds for the tab's whole life.
    UpdateCard& getUpdateCard() noexcept { return *updateCard; }
    // Includes the headings and notes: with no provider at all there are 4 rows, two headings and
    // two notes, while both row counts are 0.
    const juce::OwnedArray<juce::Component>& getDynamicRows() const noexcept { return dynamicRows; }
    // Null for an unknown id. The pointer is good only until the next setSettings, which deletes
    // all rows; the same goes for findAcpRow.
    ByokProviderRow* findByokRow (const juce::String& providerId) const;
    AcpProviderRow* findAcpRow (const juce::String& providerId) const;
    int getNumByokRows() const noexcept { return numByokRows; }
    int getNumAcpRows() const noexcept { return numAcpRows; }
    // Item id n of the registry box belongs to index n - 1.
    const std::vector<RegistryEntry>& getRegistry() const noexcept { return registry; }
    juce::TextEditor& getInstanceNameEditor() noexcept { return instanceNameEditor; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::TextEditor& getModelIdEditor() noexcept { return modelIdEditor; }
    juce::TextEditor& getBaseUrlEditor() noexcept { return baseUrlEditor; }
    juce::TextButton& getAddByokButton() noexcept { return addByokButton; }
    juce::ComboBox& getRegistryBox() noexcept { return registryBox; }
    juce::TextButton& getAddRegistryButton() noexcept { return addRegistryButton; }
    juce::TextEditor& getCustomNameEditor() noexcept { return customNameEditor; }
    juce::TextEditor& getCommandEditor() noexcept { return commandEditor; }
    juce::TextEditor& getEnvEditor() noexcept { return envEditor; }
    juce::TextButton& getAddAcpButton() noexcept { return addAcpButton; }

    void visibilityChanged() override;
    void resized() override;

private:
    void timerCallback() override;
    void addDynamicRow (std::unique_ptr<juce::Component> row, int height);
    void addHeadingRow (const juce::String& text);
    void addNoteRow (const juce::String& text);
    void stopTimerWhenIdle();
    void placeCard (ProvidersPageCard* card, juce::Component& placeholder, juce::Rectangle<int> area);
    void layoutByokFrame();
    void layoutRegistryFrame();
    bool sendInstance (const juce::var& instance);

    AgentSettingsContent& owner;
    ScrollDetectingViewport viewport;
    // Declared after the viewport that shows it, so it is destroyed first; the destructor detaches
    // it for that reason.
    juce::Component page;
    bool highlightFlag = false;
    juce::int64 highlightDeadline = 0;

    // Owns the headings, notes and provider rows in page order; rowHeights has the height of each
    // at the same index.
    juce::OwnedArray<juce::Component> dynamicRows;
    std::vector<int> rowHeights;

    juce::Label modelStorageHeading, rsiHeading, neuralStemsHeading;
    std::unique_ptr<ProvidersPageCard> modelStorageCard, rsiCard, neuralStemsCard;
    CardPanelFrame modelStoragePlaceholder, rsiPlaceholder, neuralStemsPlaceholder;
    juce::Label modelStorageMissing, rsiMissing, neuralStemsMissing;

    // Plain pointers into dynamicRows, never to be deleted through these maps and cleared whenever
    // that array is.
    std::unordered_map<std::string, ByokProviderRow*> byokRows;
    std::unordered_map<std::string, AcpProviderRow*> acpRows;
    // The last sign-in method seen for each provider id; setSettings adds to it but does not clear
    // it.
    std::unordered_map<std::string, juce::String> signInMethods;
    // Provider id to the absolute time in milliseconds at which the wait ends. An entry leaves on
    // its reply or at a timer tick after that time.
    std::unordered_map<std::string, juce::int64> pendingProbes, pendingLogins;

    std::vector<RegistryEntry> registry;
    // Counted per row added, so they can exceed the size of the maps when an id is repeated.
    int numByokRows = 0, numAcpRows = 0;

    juce::Label byokHeading;
    CardPanelFrame byokFrame;
    juce::TextEditor instanceNameEditor;
    juce::ComboBox presetBox;
    juce::TextEditor modelIdEditor, baseUrlEditor;
    juce::TextButton addByokButton{ "Add BYOK" };

    juce::Label registryHeading;
    CardPanelFrame registryFrame;
    juce::ComboBox registryBox;
    juce::TextButton addRegistryButton{ "Add from Registry" };
    juce::TextEditor customNameEditor, commandEditor, envEditor;
    juce::TextButton addAcpButton{ "Add ACP" };

    juce::Label statusLine;
    std::unique_ptr<UpdateCard> updateCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProvidersAuthTab)
};
