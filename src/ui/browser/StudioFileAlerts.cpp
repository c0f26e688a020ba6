#include "ui/browser/StudioFileAlerts.h"

#include "ui/window/BoxShowing.h"
namespace StudioFileAlerts
{
namespace
{
juce::AlertWindow* makeBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                            juce::Component* associated)
{
    auto* box = UI::makeBox (title, message, icon, associated);
    box->getProperties().set ("message", message);
    return box;
}
} // namespace

void ask (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
          const juce::String& firstButton, const juce::String& secondButton, juce::Component* associated,
          std::function<void (int)> answered)
{
    auto* box = makeBox (icon, title, message, associated);
    box->addButton (firstButton, 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (secondButton, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    UI::showBox (*box, juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                                                     {
                                                                         if (answered != nullptr)
                                                                             answered (result);
                                                                     }),
                          true);
}

void tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    auto* box = makeBox (icon, title, message, nullptr);
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    UI::showBox (*box, nullptr, true);
}
} // namespace StudioFileAlerts
