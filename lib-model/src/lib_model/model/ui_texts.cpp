/*
 * Keeps the bundled en-GB context in a function-local static, so returned references stay valid.
 */
#include "lib_model/model/ui_texts.hpp"

#include "lib_i18n/catalogues.hpp"

namespace lib_model::model {

const lib_i18n::UiContext& model_ui_context() {
    static const lib_i18n::UiContext context = lib_i18n::Catalogues::bundled().ui("en-GB");
    return context;
}

}  // namespace lib_model::model
