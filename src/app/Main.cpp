/*
 * Hands HarmovexApplication to JUCE, whose macro generates the program's entry point.
 */
#include "app/HarmovexApplication.h"

START_JUCE_APPLICATION (HarmovexApplication)
