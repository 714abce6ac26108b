// A bare ImGui context runs frames without a window or renderer: the base of every
// headless GUI test.
#include <gtest/gtest.h>
#include <imgui.h>

namespace imgui_context_test {

TEST(HeadlessContext, RunsAFrameWithoutAWindow) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // A new window is measured in its first frame and drawn from the second.
    for (int frame = 0; frame < 2; ++frame) {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::Begin("probe");
        ImGui::Text("hello");
        ImGui::End();
        ImGui::Render();
    }
    EXPECT_GT(ImGui::GetDrawData()->CmdListsCount, 0);
    ImGui::DestroyContext(ctx);
}

}  // namespace imgui_context_test
