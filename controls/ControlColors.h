// Colours and fonts shared by the editors' own controls.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/FontFace.h"
#include "kit/Geometry.h"

namespace controls {

constexpr CColor kBackground(204, 204, 204);
constexpr CColor kFrameGrey(153, 153, 153);
constexpr CColor kDimText(102, 102, 102);
constexpr CColor kDarkText(51, 51, 51);
constexpr CColor kHighlight(0, 153, 204);
constexpr CColor kMeterBar(102, 204, 255);

// Arial at a 9-pixel character height, normal weight.
inline void setSmallFont(CDrawContext* context) { context->setFont(kNormalFontSmall, 9, kNormalFace); }
// Arial at a 12-pixel character height, bold.
constexpr int kBoldFontSize = 12;
inline void setBoldFont(CDrawContext* context) { context->setFont(kNormalFont, kBoldFontSize, kBoldFace); }

}  // namespace controls
