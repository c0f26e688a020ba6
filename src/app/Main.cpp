#include "app/OrvaneApplication.h"

START_JUCE_APPLICATION (OrvaneApplication)
