#pragma once
// A pop-up or dialog opened inside a region that changed the style (tight rows, narrow
// padding) would inherit those changes. `UnmodifiedStyle` gives it the window's normal
// style back: for the life of the scope, every style variable changed by the code
// around it (and still changed) has the value it had before its first change.
//
//     {
//         lib_gui::UnmodifiedStyle normal;
//         if (ImGui::BeginPopupEx(id, flags)) { ...; ImGui::EndPopup(); }
//     }

namespace lib_gui {

class UnmodifiedStyle {
public:
    UnmodifiedStyle();
    ~UnmodifiedStyle();
    UnmodifiedStyle(const UnmodifiedStyle&) = delete;
    UnmodifiedStyle& operator=(const UnmodifiedStyle&) = delete;

private:
    int pushed_ = 0;
};

}  // namespace lib_gui
