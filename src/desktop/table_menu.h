#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace tovelmark::desktop {

class MainView;

// The commands of one table window: entries of its context menu and keyboard shortcuts, with
// German texts and the shortcuts shown. Undo and redo name their step and are disabled when
// there is nothing to undo or redo.
class TableMenu : public QObject {
public:
    struct Command {
        QString text;  // "Sitzung öffnen …"
        QString keys;  // as shown: "Strg+O"; empty for none
        std::vector<QKeySequence> shortcuts;
        std::function<void()> run;
        QString object_name;  // for tests
    };

    // Builds the menu on `view` (which keeps it for right clicks): undo and redo, then `commands`
    // in order, an empty text standing for a separator. Only undo and redo repeat while their keys
    // are held down; every other command runs once per press of its keys, so that a held key (or
    // one the window system takes for held) never opens window after window.
    TableMenu(MainView* view, const std::vector<Command>& commands);

    QMenu* menu() const { return menu_; }
    QAction* undo() const { return undo_; }
    QAction* redo() const { return redo_; }

    // Enables and names undo and redo after the session.
    void Update();

private:
    QAction* Add(const Command& command, bool repeats = false);

    MainView* view_;
    QMenu* menu_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
};

}  // namespace tovelmark::desktop
