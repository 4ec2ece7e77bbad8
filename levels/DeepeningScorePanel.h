// `DeepeningScorePanel`: the score panel of a Deepening level: the progress bar and the stars
// earned so far. Depends on engine/Component.h and engine/ui/Image.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/ui/Image.h"

class DeepeningScorePanel : public engine::Component {
  public:
    // Fills from 1 (nothing done) down to 0 (level done).
    engine::ui::Image* progressBar = nullptr;
    int currentStar = 0;

    // The level's progress in percent: 100 × (1 − the bar's fill); 0 without a bar.
    float GetCurrentGameplayPercent() const;
};
