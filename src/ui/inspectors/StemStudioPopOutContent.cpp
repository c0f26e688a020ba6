#include "ui/inspectors/StemStudioPopOutContent.h"

#include "ui/Palette.h"

namespace UI
{
void StemStudioPopOutContent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));
}
} // namespace UI
