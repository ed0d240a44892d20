// "Texture\Battle\Select_07.dds" (texture slot 6): the window box's nine pieces and every
// cell of the network, mission and survival screens, drawn and labelled from the one
// rectangle table the drawing reads (game/shell/select07_layout.h).
#pragma once

#include <cstddef>
#include <string>

#include "tools/sampledata/dataset_canvas.h"

namespace sampledata {

// The labelled cells of the sheet; the window box is drawn apart (kSelect07FrameBox).
extern const LabelledRect kSelect07Rects[];
extern const size_t kSelect07RectCount;
extern const LabelledRect kSelect07FrameBox;

// The sheet's pixels: transparent where no cell lies.
Canvas DrawSelect07Sheet();
std::string Select07SheetDds();

}  // namespace sampledata
