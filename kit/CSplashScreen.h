// A click area that shows a picture. A left click on the area shows its bitmap over a given
// rectangle (value 1); a click on the picture takes it away again (value 0). The listener hears both.
#pragma once

#include "kit/CControl.h"

class CSplashScreen : public CControl {
public:
    // background: the picture; toDisplay: where it is shown; offset: its first pixel in the bitmap.
    CSplashScreen(const CRect& size, CControlListener* listener, int tag, CBitmap* background, const CRect& toDisplay,
                  const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool isShown() const { return shown; }
    // Shows or hides the picture without a click; the listener is not told.
    void show(bool state);

private:
    CRect clickArea;
    CRect toDisplay;
    CPoint offset;
    bool shown = false;
};
