/*
 * Writes whole pages of text into six labels. The page methods pass fixed titles and the name
 * fields to showPage, which sends one string to each label through setText. No page number is
 * kept, so the pages can be shown in any order, and endIt hands over from this object to the menu
 * object.
 */
#include "game/shell/Credits.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace {

const engine::Registration<Credits> registration("Credits", [](auto& t) {
    t.field("txtT1", &Credits::txtT1);
    t.field("txtT2", &Credits::txtT2);
    t.field("txtT3", &Credits::txtT3);
    t.field("txtT4", &Credits::txtT4);
    t.field("txtT5", &Credits::txtT5);
    t.field("txtT6", &Credits::txtT6);
    t.field("main", &Credits::main);
    t.field("seniorProgrammerName", &Credits::seniorProgrammerName);
    t.field("programmerName", &Credits::programmerName);
    t.field("uiArtistName", &Credits::uiArtistName);
    t.field("creativeDirectorName", &Credits::creativeDirectorName);
    t.field("gameDesignerName", &Credits::gameDesignerName);

    t.op("changeText1", &Credits::changeText1);
    t.op("changeText2", &Credits::changeText2);
    t.op("changeText4", &Credits::changeText4);
    t.op("endIt", &Credits::endIt);
});

void setText(const engine::Ref<engine::Text>& label, const std::string& value) {
    // An unset label is skipped, so the other lines of the page are still written.
    if (engine::Text* target = label.get()) {
        target->text = value;
    }
}

}  // namespace

void Credits::changeText1() {
    showPage("Senior Programmer", seniorProgrammerName, "Programmer", programmerName, "", "");
}

void Credits::changeText2() {
    showPage("", "", "", "", "UI Artist", uiArtistName);
}

void Credits::changeText4() {
    showPage("Creative Director", creativeDirectorName, "Game Designer", gameDesignerName, "", "");
}

void Credits::endIt() {
    if (engine::GameObject* menu = main.get()) {
        menu->setActive(true);
    }
    // Runs even when main is unset, so the panel is hidden with or without a menu to show.
    gameObject().setActive(false);
}

void Credits::showPage(const std::string& t1, const std::string& t2, const std::string& t3,
                       const std::string& t4, const std::string& t5, const std::string& t6) {
    // All six labels are written on each call, so no line of the previous page is left standing on
    // this one.
    setText(txtT1, t1);
    setText(txtT2, t2);
    setText(txtT3, t3);
    setText(txtT4, t4);
    setText(txtT5, t5);
    setText(txtT6, t6);
}
