#include "backend/AgentActionCard.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

AgentActionCard AgentActionCard::fromVar (const juce::var& value)
{
    AgentActionCard card;

    if (! isObject (value))
        return card;

    card.actionId = text (value, "action_id");
    card.actionType = text (value, "action_type");
    card.label = text (value, "label");
    card.description = text (value, "description");
    card.requiresConfirmation = boolean (value, "requires_confirmation");

    if (has (value, "undoable"))
        card.undoable = boolean (value, "undoable", true);

    auto params = get (value, "params");

    if (isObject (params))
    {
        card.prompt = text (params, "prompt");
        card.negativePrompt = text (params, "negative_prompt");
        card.genre = text (params, "genre");
        card.bpm = integer (params, "bpm");
        card.bars = integer (params, "bars");
    }

    return card;
}

juce::var AgentActionCard::toVar() const
{
    auto params = newObject();
    auto* p = params.getDynamicObject();
    p->setProperty ("prompt", prompt);
    p->setProperty ("negative_prompt", negativePrompt);
    p->setProperty ("genre", genre);
    p->setProperty ("bpm", bpm);
    p->setProperty ("bars", bars);

    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("action_id", actionId);
    o->setProperty ("action_type", actionType);
    o->setProperty ("label", label);
    o->setProperty ("description", description);
    o->setProperty ("requires_confirmation", requiresConfirmation);
    o->setProperty ("undoable", undoable);
    o->setProperty ("params", params);
    return result;
}
