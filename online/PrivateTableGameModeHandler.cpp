/*
 * Redraws the private table's mode switch: UpdateView stores the choice in isCarromActive and
 * derives both labels and two pairs of pictures from it, so one picture of each pair is visible.
 */
#include "online/PrivateTableGameModeHandler.h"

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

void Show(engine::ui::Image* image, bool on) {
    if (image) image->gameObject().SetActive(on);
}

}  // namespace

void PrivateTableGameModeHandler::UpdateView(bool isCarromSelected) {
    isCarromActive = isCarromSelected;
    Show(carromImg, isCarromActive);
    Show(DesaturatedfreestleImg, isCarromActive);
    Show(DesaturatedcarromImg, !isCarromActive);
    Show(freestleImg, !isCarromActive);
    const engine::Color white = engine::Color::white();
    const engine::Color grey(0.5f, 0.5f, 0.5f, 1);
    if (carromText) carromText->color = isCarromActive ? white : grey;
    if (freestyleText) freestyleText->color = isCarromActive ? grey : white;
    // Narrow screens put the two buttons closer to the centre.
    auto* camera = engine::Camera::main();
    // Aspect is width over height: 1080 by 2400 gives 0.45 and moves the buttons, 1080 by 1920
    // gives 0.56 and leaves them where they are.
    if (camera && camera->aspect() < 0.5f) {
        if (carromButtonParent) carromButtonParent->transform().SetLocalPosition({-80, 80, 0});
        if (freeStyleButtonParent) freeStyleButtonParent->transform().SetLocalPosition({120, 80, 0});
    }
}
