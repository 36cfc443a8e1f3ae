#pragma once

#include <functional>

#include "core/table.h"

namespace tovelmark {

using Operation = std::function<void(Table&)>;

// The click handler of a control: the operation a button runs, the focus return of CheckBox1
// to CheckBox5; an empty Operation for controls without one (CheckBox6 among them).
Operation ClickHandler(ControlId id);

}  // namespace tovelmark
