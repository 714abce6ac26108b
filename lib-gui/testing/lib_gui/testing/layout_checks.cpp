/*
 * Inspects a finished GUI frame for layout mistakes by reading the toolkit's internal state and
 * its draw data. Drawn words are recovered by matching vertex quads against the font atlas and
 * joining glyphs whose pen positions follow on; layout_faults uses them to find message ids on
 * screen, and checks windows, pop-ups, modals, tables and dialogs from the toolkit's own lists.
 * The helpers use the current GUI context, so the context passed in must be the current one, and
 * the checks belong after a frame has ended and before the next begins.
 */
#include "lib_gui/testing/layout_checks.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/table_minimums.hpp"
#include "lib_i18n/bundled_catalogue.hpp"

namespace lib_gui::testing {
namespace {

// Tolerance in pixels for rounding, used for window edges, column widths and the pen position
// between glyphs.
constexpr float kSlack = 0.5f;

// The pointer refers into the font's own glyph list, so it is valid only until the fonts are
// rebuilt; the map is made afresh for each reading of the words.
struct GlyphOf {
    unsigned int code = 0;
    const ImFontGlyph* glyph = nullptr;
};

using UvKey = std::tuple<float, float, float, float>;

// Every glyph of every font of the atlas by its place in the atlas.
std::map<UvKey, GlyphOf> atlas_glyphs() {
    // Exact float keys work because the toolkit copies a glyph's texture coordinates unchanged
    // into its vertices.
    std::map<UvKey, GlyphOf> glyphs;
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            // Invisible glyphs such as the space draw no quad, so they can never be found in the
            // vertices.
            if (!glyph.Visible) continue;
            glyphs.emplace(UvKey{glyph.U0, glyph.V0, glyph.U1, glyph.V1}, GlyphOf{glyph.Codepoint, &glyph});
        }
    }
    return glyphs;
}

void append_utf8(std::string& out, unsigned int c) {
    // Room for the longest UTF-8 sequence of four bytes and its terminator.
    char buffer[5] = {};
    ImTextCharToUtf8(buffer, c);
    out += buffer;
}

std::string describe(const ImGuiWindow& window) { return window.Name != nullptr ? window.Name : "(unnamed)"; }

std::string format(const char* pattern, auto... args) {
    char buffer[512];
    // Longer text is cut to 511 characters and still terminated.
    std::snprintf(buffer, sizeof(buffer), pattern, args...);
    return buffer;
}

bool is_shown_top_level(const ImGuiWindow& window) {
    // Child windows are left out because their parent clips them; the last test skips the fallback
    // window that the toolkit itself creates.
    return window.Active && !window.Hidden && (window.Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) == 0 &&
           std::string_view(window.Name) != "Debug##Default";
}

// The window that opened a pop-up (its top-level window).
ImGuiWindow* opener_of(const ImGuiWindow& popup) {
    ImGuiWindow* parent = popup.ParentWindow;
    return parent != nullptr ? parent->RootWindow : nullptr;
}

// Whether `window` is `modal` or lies above it by its rules: a pop-up opened from it
// (or from such a pop-up), or a modal opened after it.
bool belongs_to_modal(ImGuiWindow* window, ImGuiWindow* modal) {
    const ImGuiContext& g = *GImGui;
    int modal_at = -1;
    int window_at = -1;
    for (int p = 0; p < g.OpenPopupStack.Size; ++p) {
        if (g.OpenPopupStack[p].Window == modal) modal_at = p;
        if (g.OpenPopupStack[p].Window == window) window_at = p;
    }
    if ((window->Flags & ImGuiWindowFlags_Modal) != 0) return window_at > modal_at;
    // The step limit ends the walk even if the openers form a loop.
    for (int steps = 0; window != nullptr && steps < 64; ++steps) {
        if (window == modal) return true;
        if ((window->Flags & ImGuiWindowFlags_Popup) == 0) return false;
        window = opener_of(*window);
    }
    return false;
}

// A dialog whose content must fit its width: a modal, or a titled window the user
// cannot resize and that does not fit its contents.
bool is_fixed_width_dialog(const ImGuiWindow& root) {
    if ((root.Flags & ImGuiWindowFlags_Modal) != 0) return true;
    const ImGuiWindowFlags flags = root.Flags;
    return (flags & ImGuiWindowFlags_NoTitleBar) == 0 && (flags & ImGuiWindowFlags_NoResize) != 0 &&
           (flags & ImGuiWindowFlags_AlwaysAutoResize) == 0 && (flags & ImGuiWindowFlags_Popup) == 0;
}

const std::set<std::string>& catalogue_ids() {
    // Parsed once, on first use, and kept for the rest of the process.
    static const std::set<std::string> ids = [] {
        std::set<std::string> out;
        const std::string_view text = lib_i18n::embedded::en_gb_catalogue();
        std::size_t at = 0;
        while (at < text.size()) {
            // A last line without a newline ends at the end of the text, and the step past it then
            // ends the loop.
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string_view line = text.substr(at, end - at);
            const std::size_t equals = line.find(" =");
            // Takes message lines only: "file-open = Open" yields "file-open", while indented
            // lines and those starting with another character are skipped.
            if (!line.empty() && line[0] >= 'a' && line[0] <= 'z' && equals != std::string_view::npos) {
                out.emplace(line.substr(0, equals));
            }
            at = end + 1;
        }
        return out;
    }();
    return ids;
}

// Lower-case letters and digits joined by hyphens, as the catalogue writes ids.
bool looks_like_an_id(std::string_view word) {
    if (word.empty() || word.front() < 'a' || word.front() > 'z' || word.back() == '-') return false;
    int hyphens = 0;
    char previous = 0;
    for (const char c : word) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c == '-') {
            if (previous == '-') return false;
            ++hyphens;
        } else if (!letter) {
            return false;
        }
        previous = c;
    }
    // Ordinary words such as "read-only" have one hyphen, so those count only when the catalogue
    // has them. Two or more hyphens are enough alone, which also catches ids missing from the
    // catalogue. A word without a hyphen is never taken for an id.
    return hyphens >= 2 || (hyphens == 1 && catalogue_ids().contains(std::string(word)));
}

}  // namespace

std::vector<DrawnWord> drawn_words() {
    std::vector<DrawnWord> words;
    const ImDrawData* data = ImGui::GetDrawData();
    // There is no draw data before the first rendered frame or while a new frame is being built.
    if (data == nullptr) return words;
    const auto glyphs = atlas_glyphs();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImVector<ImDrawVert>& vtx = data->CmdLists[l]->VtxBuffer;
        // The word being read, while `in_word`.
        DrawnWord word;
        bool in_word = false;
        const ImFontGlyph* last = nullptr;
        float last_pen = 0.0f;
        float last_scale = 1.0f;
        ImU32 last_colour = 0;
        // Words end with their draw list too, so one is never joined across two lists.
        const auto finish = [&] {
            if (in_word) words.push_back(std::move(word));
            in_word = false;
            last = nullptr;
        };
        for (int i = 0; i + 3 < vtx.Size;) {
            // A glyph is a quad of four vertices, with its top left corner first and its bottom
            // right corner third; these two give its place in the atlas.
            const ImDrawVert& a = vtx[i];
            const ImDrawVert& c = vtx[i + 2];
            const auto found = glyphs.find(UvKey{a.uv.x, a.uv.y, c.uv.x, c.uv.y});
            if (found == glyphs.end()) {
                finish();
                // Other shapes have varying vertex counts, so the search moves on by one vertex
                // until a glyph's quad lines up again.
                ++i;
                continue;
            }
            const ImFontGlyph& glyph = *found->second.glyph;
            const float height = glyph.Y1 - glyph.Y0;
            // Undoes the glyph's offset and scaling. A glyph 10 high with X0 = 1, drawn 20 high at
            // x = 102, has scale 2 and its pen at 100.
            const float scale = height > 0.0f ? (c.pos.y - a.pos.y) / height : 1.0f;
            const float pen = a.pos.x - glyph.X0 * scale;  // where the glyph's advance starts
            const float top = a.pos.y - glyph.Y0 * scale;   // the line's top
            bool joins = false;
            if (last != nullptr && in_word && a.col == last_colour && std::abs(scale - last_scale) < 0.01f) {
                // With an advance of 8 at scale 2, a pen at 100 expects the next glyph at 116. A
                // space moves the pen further without drawing anything, so the gap ends the word.
                const float expected = last_pen + last->AdvanceX * last_scale;
                const float last_top = word.min.y;  // approximately: the same line
                joins = std::abs(pen - expected) <= kSlack && std::abs(top - last_top) < height * scale;
            }
            if (!joins) {
                finish();
                word = DrawnWord{{}, a.pos, c.pos};
                // Stores the top of the line instead of the top of the first glyph's ink, because
                // later glyphs are compared with it; the other three sides follow the drawn quads.
                word.min.y = top;
                in_word = true;
            }
            append_utf8(word.text, found->second.code);
            word.max.x = std::max(word.max.x, c.pos.x);
            word.max.y = std::max(word.max.y, c.pos.y);
            last = &glyph;
            last_pen = pen;
            last_scale = scale;
            last_colour = a.col;
            i += 4;
        }
        finish();
    }
    return words;
}

// Matches one whole word exactly, so a text containing a space finds nothing; a word drawn several
// times is returned once for each.
std::vector<DrawnWord> drawn(const std::string& text) {
    std::vector<DrawnWord> out;
    for (DrawnWord& word : drawn_words()) {
        if (word.text == text) out.push_back(std::move(word));
    }
    return out;
}

std::vector<std::string> layout_faults(Context& ctx) {
    std::vector<std::string> faults;
    ImGuiContext& g = *ctx.imgui();
    const ImVec2 display = g.IO.DisplaySize;

    for (ImGuiWindow* window : g.Windows) {
        if (!is_shown_top_level(*window)) continue;
        const ImVec2 min = window->Pos;
        const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
        // With a display 1280 wide, a right edge at 1280.4 passes and one at 1281 is reported.
        if (min.x < -kSlack || min.y < -kSlack || max.x > display.x + kSlack || max.y > display.y + kSlack) {
            faults.push_back(format("window %s at (%.1f, %.1f)-(%.1f, %.1f) leaves the %.0f x %.0f display",
                                    describe(*window).c_str(), min.x, min.y, max.x, max.y, display.x, display.y));
        }
    }

    for (const ImGuiPopupData& popup : g.OpenPopupStack) {
        ImGuiWindow* window = popup.Window;
        // Modal pop-ups are left to the next check, which compares them with every window above
        // them.
        if (window == nullptr || !window->Active || (window->Flags & ImGuiWindowFlags_Modal) != 0) continue;
        ImGuiWindow* opener = opener_of(*window);
        if (opener == nullptr || !opener->Active) continue;
        if (ImGui::FindWindowDisplayIndex(window) < ImGui::FindWindowDisplayIndex(opener)) {
            faults.push_back(format("pop-up %s lies below %s, which opened it", describe(*window).c_str(),
                                    describe(*opener).c_str()));
        }
    }

    for (const ImGuiPopupData& popup : g.OpenPopupStack) {
        ImGuiWindow* modal = popup.Window;
        if (modal == nullptr || !modal->Active || (modal->Flags & ImGuiWindowFlags_Modal) == 0) continue;
        const int at = ImGui::FindWindowDisplayIndex(modal);
        // The toolkit keeps its windows from back to front, so those after the modal's index are
        // drawn over it.
        for (int i = at + 1; i < g.Windows.Size; ++i) {
            ImGuiWindow* window = g.Windows[i];
            if (!is_shown_top_level(*window) || belongs_to_modal(window, modal)) continue;
            faults.push_back(format("window %s lies above the modal dialog %s", describe(*window).c_str(),
                                    describe(*modal).c_str()));
        }
    }

    std::set<const ImGuiWindow*> table_windows;
    for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
        const ImGuiTable* table = g.Tables.TryGetMapData(n);
        // The pool has empty slots and keeps tables from earlier frames; only those drawn in this
        // frame have current widths.
        if (table == nullptr || table->LastFrameActive != g.FrameCount) continue;
        // A table with its own scrolling window may scroll sideways, so the dialog check below
        // skips it. This comes before the minimums are looked at, so that tables without any are
        // noted too.
        if (table->InnerWindow != table->OuterWindow) table_windows.insert(table->InnerWindow);
        const std::vector<float> minimums = table_column_minimums(ctx, table->ID);
        // Without exactly one minimum for each column there is nothing to compare by index, so the
        // table is passed over.
        if (minimums.size() != static_cast<std::size_t>(table->ColumnsCount)) continue;
        for (int c = 0; c < table->ColumnsCount; ++c) {
            const ImGuiTableColumn& column = table->Columns[c];
            const float minimum = minimums[static_cast<std::size_t>(c)];
            if (column.IsEnabled && column.WidthGiven + kSlack < minimum) {
                faults.push_back(format("column %d of the table in %s is %.1f wide, below its minimum %.1f", c,
                                        describe(*table->OuterWindow).c_str(), column.WidthGiven, minimum));
            }
        }
    }

    for (ImGuiWindow* window : g.Windows) {
        // Child windows are included here: a scrollbar in a panel inside a dialog counts as the
        // dialog's, found through its root window.
        if (!window->Active || window->Hidden || !window->ScrollbarX || table_windows.contains(window)) continue;
        const ImGuiWindow* root = window->RootWindow;
        if (root == nullptr || !is_fixed_width_dialog(*root)) continue;
        faults.push_back(format("%s of the dialog %s scrolls sideways", describe(*window).c_str(),
                                describe(*root).c_str()));
    }

    for (const DrawnWord& word : drawn_words()) {
        if (looks_like_an_id(word.text)) {
            faults.push_back(format("the message id %s is drawn at (%.0f, %.0f) in place of its text", word.text.c_str(),
                                    word.min.x, word.min.y));
        }
    }
    return faults;
}

}  // namespace lib_gui::testing
