// A pop-up menu of a mode parameter that shows its current entry as plain centred text. The value
// is the parameter's fraction; a choice of entry k comes to the listener as the value k, which the
// editor scales by the number of entries.
#pragma once

#include "kit/OptionMenu.h"

class CModeMenu : public COptionMenu {
public:
    CModeMenu(const CRect& size, CControlListener* listener, int tag, const char* const* entries, int count);

    void draw(CDrawContext* context) override;
    int getEntryCount() const { return entryTotal; }

private:
    int entryTotal;
};
