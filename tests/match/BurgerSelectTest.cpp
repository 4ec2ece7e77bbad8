// The burger menu's item tap: the option named after the item's colon is selected on the dropdown,
// the open list closes, and the selection event is raised; malformed or unknown names change
// nothing.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/testing/TestEngine.h"
#include "engine/ui/Dropdown.h"
#include "match/BurgerSelect.h"

namespace {

// One tap and its outcome. Rows with expectedValue -1 must also carry the error text; the others
// leave it nullptr, because the accepting branch counts errors and never reads it.
struct Case {
    const char* itemName;  // nullptr: no selected object
    std::vector<std::string> options;
    int expectedValue;  // -1: refused
    const char* expectedError;
};

TEST(BurgerSelectTest, TheItemNameSelectsTheFirstOptionWithItsText) {
    // The text after the colon decides, not the number: "Item 2: Exit " lands on option 0, the
    // first "Exit", with the blanks around the text ignored.
    const Case cases[] = {
        {"Item 1: Exit", {"Settings", "Exit"}, 1, nullptr},
        {"Item 0:Settings", {"Settings", "Exit"}, 0, nullptr},
        {"Item 2: Exit ", {"Exit", "Rules", "Exit"}, 0, nullptr},
        {"Item 1:", {"Settings", "Exit"}, -1,
         "Burger menu --> semicoloumnIndex<0 || itemName.Length<=semicoloumnIndex+1"},
        {"NoColon", {"Settings", "Exit"}, -1,
         "Burger menu --> semicoloumnIndex<0 || itemName.Length<=semicoloumnIndex+1"},
        {"Item 3: Quit", {"Settings", "Exit"}, -1, "Burger menu --> Couldn't find the item. Quit"},
        {nullptr, {"Settings", "Exit"}, -1, "Burger menu --> eventData.selectedObject == null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemName ? c.itemName : "(none)");
        // A new engine for each row keeps one row's errors out of the next row's zero-error count.
        engine::testing::TestEngine t;
        auto& menu = engine::GameObject::CreateUI("Burger");
        auto& dropdown = menu.AddComponent<engine::ui::Dropdown>();
        dropdown.AddOptions(c.options);
        // The last option is selected first, so a refused tap has a definite value to leave alone.
        // In the first row that is already "Exit", which shows that the event is raised even when
        // the value does not change.
        dropdown.SetValueWithoutNotify(static_cast<int>(c.options.size()) - 1);
        const int before = dropdown.value();

        auto& item = engine::GameObject::CreateUI(c.itemName ? c.itemName : "Item", &menu);
        auto& select = item.AddComponent<BurgerSelect>();
        select.dropdown = &dropdown;
        int raised = 0;
        engine::GameObject* raisedWith = nullptr;
        select.onBurgerMenuSelection.AddListener([&](engine::ui::PointerEventData& e) {
            ++raised;
            raisedWith = e.selectedObject;
        });

        engine::ui::PointerEventData event;
        // The component needs an object to sit on even in the nullptr row, so only the event's
        // selected object is left null.
        event.selectedObject = c.itemName ? &item : nullptr;
        select.OnPointerClick(event);

        if (c.expectedValue < 0) {
            EXPECT_EQ(dropdown.value(), before);
            EXPECT_EQ(raised, 0);
            EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, c.expectedError));
        } else {
            EXPECT_EQ(dropdown.value(), c.expectedValue);
            EXPECT_EQ(raised, 1);
            EXPECT_EQ(raisedWith, &item);
            EXPECT_EQ(engine::ui::EventSystem::currentSelectedGameObject(), &item);
            EXPECT_EQ(t.log().Count(engine::LogLevel::Error), 0u);
        }
    }
}

}  // namespace
