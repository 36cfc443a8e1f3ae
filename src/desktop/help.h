#pragma once

#include <QString>

#include <memory>

#include "platform/control.h"
#include "platform/window.h"

class QDialog;
class QWidget;

namespace tovelmark::desktop {

// The German tool tip of a visible control of the main window (entry, buttons, the column of the
// last 13 spins, the grid, the coup count, the balance rows with caption, value and unit, the
// date, min and max, the stop switch and its value, and the panels that hold them); empty for a
// hidden or unknown control.
QString ToolTipFor(ControlId id);

// Gives every child of `main_view` whose object name is a control name ("Label56") its tool tip.
void ApplyToolTips(QWidget* main_view);

// What a screen reader says for a control of the main window as the window `w` stands: the entry
// and the stop value by what they take, a balance with its caption and unit ("Saldo Neu: 1000
// Stücke"), a grid cell with its number and the bet on it, the grid with every number bet, a place
// of the column with what fell there; empty where the control's own text says it (buttons, the
// stop switch, captions). The tool tip is the description.
QString AccessibleNameFor(ControlId id, const Window& w);

// Gives every child of `main_view` that is a control its AccessibleNameFor `w`; called after every
// change of the window, so that the names follow the figures.
void ApplyAccessibleNames(QWidget* main_view, const Window& w);

// "Kurzanleitung" (F1): what the program does, how a coup runs, what the settings mean, and the
// shortcuts. Not modal; the caller shows it. Object name "shortGuide".
std::unique_ptr<QDialog> MakeShortGuide(QWidget* parent);

// "Über tovelmark": version, licence and the folder of the saved sessions. Object name "about".
std::unique_ptr<QDialog> MakeAboutBox(QWidget* parent);

// The folder of the saved sessions: QStandardPaths::AppDataLocation followed by "/sessions".
QString SessionFolder();

// The program's version, from the project's version in the build.
QString Version();

}  // namespace tovelmark::desktop
