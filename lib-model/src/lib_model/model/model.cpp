#include "lib_model/model/model.hpp"

namespace lib_model::model {

std::string default_group_name_prefix_default() { return "Group"; }

}  // namespace lib_model::model
