#include "ui/arrangement/ArrangementView.h"

namespace UI
{
void ArrangementView::updateTrackMeters() {}
} // namespace UI
