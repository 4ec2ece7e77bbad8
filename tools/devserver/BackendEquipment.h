// The stand-in backend's equipment rules over its catalogue (the "equipmentStoreV2" document it
// serves): a step of an item to its next level spends the fragments that level needs, and a
// striker step ("upgradeStriker") also pays the price of the level it leaves, in coins or gems
// (a not-owned striker's first step costs nothing but its fragments). Steps change a player record
// (its "equipment" map of {"level", "fragments"} and its "economy") in place, and change nothing
// when refused. A player without an entry for an item holds it at level -1 with no fragments.
// Depends on nlohmann-json and the standard library.
//
// Thread safety: const after construction; the records it changes are the caller's to lock.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devserver {

class BackendEquipment {
  public:
    explicit BackendEquipment(nlohmann::json catalogue);

    // The catalogue file beside the stand-in's sources, and its document. DefaultCatalogue throws
    // std::runtime_error when the file cannot be read as a JSON object.
    static std::filesystem::path DefaultCatalogueFile();
    static nlohmann::json DefaultCatalogue();

    const nlohmann::json& catalogue() const { return catalogue_; }

    struct Refusal {
        // True: the request names no such item (a bad parameter); false: the player's state refuses it.
        bool unknownItem = false;
        std::string message;
    };
    // "/upgradeEquipment": the item's next level for its fragments.
    std::optional<Refusal> upgradeWithFragments(nlohmann::json& profile, const std::string& equipmentId) const;
    // "upgradeStriker": the striker's next level for its fragments and the price.
    std::optional<Refusal> upgradeStriker(nlohmann::json& profile, const std::string& strikerId) const;

  private:
    std::optional<Refusal> step(nlohmann::json& profile, const std::string& id, bool paid) const;

    nlohmann::json catalogue_;
};

}  // namespace devserver
