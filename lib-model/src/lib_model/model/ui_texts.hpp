#pragma once
// The English (UK) text context of the model: the texts the model itself puts into
// the project (default names and descriptions, "Unknown target point"), looked up in
// the built-in catalogue. Made once per process, on first use; safe from any thread.

#include "lib_i18n/context.hpp"

namespace lib_model::model {

const lib_i18n::UiContext& model_ui_context();

}  // namespace lib_model::model
