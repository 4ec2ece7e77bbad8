#include "lobby/FPSText.h"

#include <cstdio>

#include "engine/Time.h"

std::string FPSText::Format(float deltaTimeSeconds) {
    char buffer[64];
    // Before the first measured frame there is no rate to show.
    const double fps = deltaTimeSeconds > 0 ? 1.0 / deltaTimeSeconds : 0.0;
    std::snprintf(buffer, sizeof buffer, "%.1f ms (%.0f fps)", deltaTimeSeconds * 1000.0, fps);
    return buffer;
}

void FPSText::Update() {
    deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    if (fpsTxt) fpsTxt->text = Format(deltaTime);
}
