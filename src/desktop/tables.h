#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

#include "desktop/main_view.h"
#include "desktop/table_menu.h"

namespace tovelmark::desktop {

// How the program asks and tells the user; the defaults are modal dialogs, tests put in their
// own so that nothing waits for a display.
struct Presenters {
    MainView::ErrorPresenter error;
    // A question with the buttons Ja (the default, answered by Return) and Nein.
    std::function<bool(QWidget* parent, const QString& question)> ask;
    // The path to open or to save to; empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> open_file;
    std::function<QString(QWidget* parent, const QString& title, const QString& filter, const QString& name)> save_file;
};

// The program's table windows, each with its own session journaled in `sessions_folder`: the
// first one, which offers to go on with an unfinished session, new tables, opened files, and
// saving a session. Closing the last window ends the program, as for any Qt program.
class Tables : public QObject {
public:
    Tables(std::filesystem::path sessions_folder, DateText date_text, Presenters presenters = {});
    ~Tables() override;

    // The first window, shown. If the newest journal was not ended and no other program holds
    // it, asks whether to go on with it; Ja plays it into the window and journals on in it.
    MainView* Start();
    // A new, independent table with its own session, shown.
    MainView* NewTable(MainView* beside = nullptr);
    // Asks for a session, script or permanence and plays it into a new window as a new session;
    // a file with a bad line is reported and nothing opens. Returns the new window.
    MainView* Open(MainView* from);
    // Asks for a path and writes the session there as a script. True when written.
    bool SaveAs(MainView* from);

    // The open windows, oldest first.
    std::vector<MainView*> windows() const;

    // Commands that later rooms add to every window's menu after the built-in ones.
    void AddCommand(std::function<TableMenu::Command(MainView*)> make) { extra_commands_.push_back(std::move(make)); }

private:
    MainView* MakeView(MainView* beside);
    void Resume(MainView*& view, const std::filesystem::path& path);
    void Report(QWidget* parent, const QString& message) const;

    std::filesystem::path folder_;
    DateText date_text_;
    Presenters presenters_;
    std::vector<QPointer<MainView>> windows_;
    std::vector<std::function<TableMenu::Command(MainView*)>> extra_commands_;
};

}  // namespace tovelmark::desktop
