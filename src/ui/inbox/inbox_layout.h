#pragma once

namespace quendrel {

// The Inbox's figures for a window `windowWidth` wide (the whole window, not the tab).
struct InboxLayout {
    bool wideLayout = false;    // W >= 700: the shell shows its 220-wide side panel
    bool narrowMobile = false;  // not a desktop system and not wideLayout
    bool framed = false;        // W > 540 on the full width: rows get rounded corners
    double sidePadding = 15;    // max((W' - 540) / 2, 15), W' = W - 220 when wideLayout
    double gridWidth = 0;       // W, less 220 when wideLayout, less 20 unless narrowMobile
    int gridColumns = 2;        // max(2, trunc(((gridWidth + 110) + 1) / 220)) in floating point
    double cardPadding = 15;    // receive card: sidePadding when framed, else 6 when narrowMobile,
                                // else 15
    double listPadding = 0;     // list rows: sidePadding when framed, else 0
    double gridPadding = 10;    // grid: 0 when narrowMobile, else 10
    bool operator==(const InboxLayout&) const = default;
};

InboxLayout inboxLayout(double windowWidth, bool desktop);

}  // namespace quendrel
