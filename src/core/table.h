#pragma once

#include <functional>
#include <string>

#include "core/table_state.h"
#include "platform/window.h"

namespace tovelmark {

// Today's date as the user writes it in short form; supplied by the front end.
using DateText = std::function<std::string()>;

// What every operation works on: the table state, the main window it is shown in, and the
// platform's date. Operations take nothing else and return nothing.
struct Table {
    TableState state;
    Window window;
    DateText date_text;
};

}  // namespace tovelmark
