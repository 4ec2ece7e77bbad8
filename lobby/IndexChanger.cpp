/*
 * Hands the index straight to the transform, with no range check here.
 */
#include "lobby/IndexChanger.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

void IndexChanger::setIndex(int index) { gameObject().transform().SetSiblingIndex(index); }
