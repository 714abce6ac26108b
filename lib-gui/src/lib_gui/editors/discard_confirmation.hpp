#pragma once
// The question asked before a window drops what was changed in it: a modal with a
// title, a prompt, "Discard" on the left and "Keep editing" at the right end.

#include <string_view>

#include "lib_i18n/message_id.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors {

// Shows the confirmation under the modal id `modal_id` while `open` holds. True in the
// frame Discard is clicked; `open` is cleared then, and after Keep editing, Escape or a
// click beside the dialog.
bool show_discard_confirmation(Context& ctx, std::string_view modal_id, lib_i18n::MessageId title,
                               lib_i18n::MessageId prompt, bool& open);

}  // namespace lib_gui::editors
