// SPDX-License-Identifier: GPL-2.0-or-later
// A move that plays the run on unseen for a while (a link far ahead): its work goes in slices,
// the browser taking its turn between two (its events, its refreshes, closing the tab), and the
// page shows how far it has come.
#include <emscripten.h>

#include "frontends/web/WebDisplay.h"

namespace gw {

namespace {

// Resolves as soon as the browser has had its turn: no wait for a refresh or a timer's minimum.
EM_ASYNC_JS(void, PageYield, (), { await GwPage.yieldToBrowser(); });
// `share` from 0 to 1, or below 0 when not known (a scene not reached yet).
EM_JS(void, PageShowProgress, (const char* where, double reachedSeconds, double share, int shownBefore),
      { GwPage.showProgress(UTF8ToString(where), reachedSeconds, share, shownBefore); });
EM_JS(void, PageProgressOver, (), { GwPage.progressOver(); });

}  // namespace

void WebDisplay::YieldSlice() {
  Flush();  // a canvas that changed size meanwhile gets the picture again
  PageYield();
}

void WebDisplay::ShowProgress(const MoveProgress& progress) {
  PageShowProgress(progress.Where().c_str(), double(progress.reachedNs / 1'000'000'000), progress.Share().value_or(-1),
                   progress.shownBefore ? 1 : 0);
}

void WebDisplay::ProgressOver() { PageProgressOver(); }

}  // namespace gw
