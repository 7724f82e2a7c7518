#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}

/// Fills the credits panel page by page (role titles and names) and returns to the menu
/// content when the credits end. The panel's own wiring decides when each page shows.
///
/// The names under the titles are credits data, so they are scene fields after `main`; the
/// placeholders below stand in until a scene sets them.
class Credits : public engine::Component {
  public:
    engine::Ref<engine::Text> txtT1;
    engine::Ref<engine::Text> txtT2;
    engine::Ref<engine::Text> txtT3;
    engine::Ref<engine::Text> txtT4;
    engine::Ref<engine::Text> txtT5;
    engine::Ref<engine::Text> txtT6;
    /// The menu content shown again when the credits end.
    engine::ObjectRef main;

    std::string seniorProgrammerName = "Senior Programmer Name";
    std::string programmerName = "Programmer Name";
    std::string uiArtistName = "UI Artist Name";
    std::string creativeDirectorName = "Creative Director Name";
    std::string gameDesignerName = "Game Designer Name";

    void changeText1();
    void changeText2();
    void changeText4();
    /// Shows `main`, then hides the credits panel (this component's own object).
    void endIt();

  private:
    void showPage(const std::string& t1, const std::string& t2, const std::string& t3,
                  const std::string& t4, const std::string& t5, const std::string& t6);
};
