#include "ui/inbox/inbox_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/common/formatting.h"

namespace quendrel {

namespace {

constexpr double sidePanelWidth = 220;
constexpr double maxContentWidth = 540;
constexpr double minSidePadding = 15;
constexpr double gridMargin = 20;
constexpr double cellWidth = 220;

}  // namespace

InboxLayout inboxLayout(double windowWidth, bool desktop) {
    InboxLayout layout;
    layout.wideLayout = !isMobileLayout(windowWidth);
    layout.narrowMobile = !desktop && !layout.wideLayout;
    layout.framed = windowWidth > maxContentWidth;

    const double tabWidth = layout.wideLayout ? windowWidth - sidePanelWidth : windowWidth;
    layout.sidePadding = std::max((tabWidth - maxContentWidth) / 2, minSidePadding);
    layout.gridWidth = layout.narrowMobile ? tabWidth : tabWidth - gridMargin;
    // How many 220-wide cells fit, rounded to the nearest whole: cells stretch or shrink by at
    // most half their width to fill the row.
    const double columns = std::trunc((layout.gridWidth + cellWidth / 2 + 1) / cellWidth);
    layout.gridColumns = static_cast<int>(std::max(2.0, columns));

    layout.cardPadding = layout.framed ? layout.sidePadding : layout.narrowMobile ? 6 : 15;
    layout.listPadding = layout.framed ? layout.sidePadding : 0;
    layout.gridPadding = layout.narrowMobile ? 0 : 10;
    return layout;
}

}  // namespace quendrel
