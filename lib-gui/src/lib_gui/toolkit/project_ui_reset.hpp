#pragma once
// The project's UI reset: nothing the GUI remembered for one project (window
// positions and sizes, drafts, pending numeric edits, scroll positions, open popups,
// keyboard focus, table states, the active keyboard scope) reaches the next one.
//
// The shell calls it after a project was closed and after one was opened or created,
// before the new project's first frame. It keeps the installed interface texts (the
// English fallback is installed when none was) and the font-load queue, replaces
// everything else in the GUI memory, and gives the toolkit a fresh state over the same
// font atlas and texture registry, so fonts and textures survive. Called inside a
// frame, the toolkit's part runs when the next frame is prepared. Asks for a repaint.

namespace lib_gui {

class Context;

void reset_project_ui(Context& ctx);

}  // namespace lib_gui
