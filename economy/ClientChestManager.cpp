#include "economy/ClientChestManager.h"

void ClientChestManager::UpdateView() {}
