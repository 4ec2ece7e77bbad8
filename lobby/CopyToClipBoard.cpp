#include "lobby/CopyToClipBoard.h"
