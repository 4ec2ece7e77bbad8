#include "lobby/Window.h"
