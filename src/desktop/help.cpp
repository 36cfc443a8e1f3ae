/*
 * Puts the program's German help into words: tooltips and screen reader names for the controls of
 * the table, and the dialogs with the short guide and the about text. ToolTipFor and
 * AccessibleNameFor test a control id against one case after another; the first match decides and
 * an empty string means there is nothing to say. ApplyToolTips and ApplyAccessibleNames walk the
 * widgets below the main view, turn each object name back into an id and set the text. Tooltips do
 * not depend on the state of the game, but accessible names quote the Window's current texts and
 * bets, so they have to be applied again after a change. Both dialogs are built by TextDialog and
 * returned without being shown.
 */
#include "desktop/help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <string>

#include "core/controls.h"
#include "desktop/on_screen.h"

namespace tovelmark::desktop {

namespace {

// Shared by the panel and all its cells, so the tip is the same wherever the pointer rests. The 13
// is plain text and does not follow controls::kColumnCells; the accessible name of Panel(1)
// repeats it.
const QString kColumnTip = QStringLiteral(
    "Die letzten 13 gefallenen Zahlen, die neueste oben. Rote Zahlen stehen rot, schwarze schwarz, "
    "die Null grün; „--“ ist ein noch leerer Platz.");
// Used alone for the grid's panel and appended to the sentence about the single number for a grid
// cell.
const QString kGridTip = QStringLiteral(
    "Der Satz für den nächsten Coup: auf jede angezeigte Zahl kommt ein Stück. Ist keine Zahl zu sehen, "
    "wird im nächsten Coup nicht gesetzt.");
const QString kCoupTip = QStringLiteral("Coup: die Zahl der Coups seit dem Start oder dem letzten Reset.");

// One row of the balance display. ToolTipFor treats its three labels alike, but AccessibleNameFor
// depends on their order: it names the label in the middle and reads the outer two as caption and
// unit.
struct BalanceTip {
    std::array<int, 3> labels;  // caption, value, unit
    // UTF-8 from a string literal; it has to be decoded with fromUtf8 because of the umlauts.
    const char* text;
};

// No label number occurs in two rows. Both lookups stop at the first match, so a repeated number
// would always get the text of the earlier row.
const std::array<BalanceTip, 6> kBalanceTips = {{
    {{58, 62, 63}, "Anfangssaldo: der Saldo zu Beginn, 1000 Stücke."},
    {{59, 64, 67},
     "Einsatz Coup: so viele Stücke stehen für den nächsten Coup auf dem Tisch, eins je angezeigter Zahl."},
    {{60, 65, 68}, "Gewinn Coup: was der letzte Coup ausgezahlt hat: 36 Stücke, wenn die gesetzte Zahl fiel, sonst 0."},
    {{61, 66, 69}, "Saldo Neu: der Saldo nach dem letzten Coup, in Stücken."},
    {{70, 72, 74}, "min: der niedrigste Saldo nach einem Coup seit dem Start oder dem letzten Reset."},
    {{71, 73, 75}, "max: der höchste Saldo nach einem Coup seit dem Start oder dem letzten Reset."},
}};

bool Is(ControlId id, ControlId other) { return id == other; }

// Tests a range instead of each cell, which holds only while the cells have consecutive label
// numbers, the first cell the lowest. The kind is checked first because panels and buttons are
// numbered too: Panel(1) must not pass for Label(1).
bool InColumn(ControlId id) {
    return id.kind == ControlKind::Label && id.number >= controls::ColumnCell(0).number &&
           id.number <= controls::ColumnCell(controls::kColumnCells - 1).number;
}

// The number n whose grid cell `id` is, or -1.
int GridNumber(ControlId id) {
    // Compares with every cell and so assumes nothing about how the grid's labels are numbered.
    for (int n = 0; n < kNumbers; ++n) {
        if (controls::GridCell(n) == id) return n;
    }
    // 0 is a real number on the table and cannot stand for "not found"; callers therefore test for
    // n >= 0.
    return -1;
}

// Joins the parts without a separator; spacing comes from the HTML tags. Each part is decoded by
// itself, so a UTF-8 character must not be split between two parts.
QString Paragraphs(std::initializer_list<const char*> parts) {
    QString html;
    for (const char* p : parts) html += QString::fromUtf8(p);
    return html;
}

}  // namespace

// Depends on the id alone, never on the state of the table. A control that no case names gets an
// empty string, which ApplyToolTips takes as "leave this widget alone".
QString ToolTipFor(ControlId id) {
    if (Is(id, controls::kEntry)) {
        return QStringLiteral(
            "Eingabe: die gefallene Zahl (0 bis 36) eintippen und mit Enter bestätigen. Der Coup wird "
            "abgerechnet, und das Raster zeigt den Satz für den nächsten Coup.");
    }
    if (Is(id, Button(1))) {
        return QStringLiteral(
            "Reset: beginnt neu mit 1000 Stücken und leerer Permanenz und liest die Tabelle der erwarteten "
            "Restanten und die Spielgrenzen neu ein.");
    }
    if (Is(id, Button(2))) {
        return QStringLiteral("Vordergrund: hält dieses Fenster über allen anderen Fenstern, bis das Programm endet.");
    }
    if (Is(id, controls::kStopSwitch)) {
        return QStringLiteral(
            "mit Stop bei: mit Haken beginnt ein neues Spiel, sobald der Saldo nach einem Coup über dem Wert "
            "rechts daneben liegt: der Spielzähler springt auf 0, und die Suche nach Restanten beginnt von vorn.");
    }
    if (Is(id, controls::kStopValue)) {
        return QStringLiteral(
            "Der Stop-Wert in Stücken (ganze Zahl), zu Beginn jedes Coups gelesen. Er wirkt nur, wenn „mit Stop "
            "bei“ angehakt ist.");
    }
    if (Is(id, controls::kDateLabel)) return QStringLiteral("Das heutige Datum.");
    // The cells have no tips of their own; what each one holds is told only by AccessibleNameFor,
    // which can read the Window.
    if (Is(id, Panel(1)) || InColumn(id)) return kColumnTip;
    if (Is(id, Panel(2))) return kGridTip;
    // The number is filled in before kGridTip is appended, so the 7 gives "Ein Stück auf die 7 im
    // nächsten Coup." followed by the general explanation. The tip says what the cell means even
    // while no bet is shown on it.
    if (const int n = GridNumber(id); n >= 0) {
        return QStringLiteral("Ein Stück auf die %1 im nächsten Coup. ").arg(n) + kGridTip;
    }
    if (Is(id, Panel(3)) || Is(id, Panel(6)) || Is(id, Label(55)) || Is(id, controls::kCoupCountLabel)) return kCoupTip;
    if (Is(id, Panel(4)))
        return QStringLiteral("Die Salden in Stücken: zu Beginn, Einsatz und Gewinn des Coups, jetzt.");
    if (Is(id, Panel(5)))
        return QStringLiteral("Der niedrigste und der höchste Saldo seit dem Start oder dem letzten Reset.");
    // Caption, value and unit all lead to the text of their row: Label(61), Label(66) and
    // Label(69) each explain "Saldo Neu".
    for (const BalanceTip& tip : kBalanceTips) {
        for (int label : tip.labels) {
            if (Is(id, Label(label))) return QString::fromUtf8(tip.text);
        }
    }
    return {};
}

// Looks at all descendants but not at main_view itself. Widgets created after the call have no tip
// until it runs again.
void ApplyToolTips(QWidget* main_view) {
    for (QWidget* w : main_view->findChildren<QWidget*>()) {
        // The object name is the only link between a widget and its control. A widget whose name
        // does not parse, such as an unnamed helper inside a Qt widget, is passed over.
        const auto id = ParseControlName(w->objectName().toStdString());
        if (!id) continue;
        const QString tip = ToolTipFor(*id);
        // Setting an empty text would erase a tooltip the widget got elsewhere.
        if (!tip.isEmpty()) w->setToolTip(tip);
    }
}

// The result is a snapshot of `w`: numbers, bets and balances are copied into the text and do not
// follow later coups. Controls without a case, among them both buttons and the stop switch, return
// an empty string and so keep the name they have.
QString AccessibleNameFor(ControlId id, const Window& w) {
    const auto text = [&w](ControlId c) { return QString::fromStdString(w.Text(c)); };
    if (Is(id, controls::kEntry)) return QStringLiteral("Eingabe: gefallene Zahl");
    if (Is(id, controls::kStopValue)) return QStringLiteral("Stop-Wert in Stücken");
    if (Is(id, controls::kCoupCountLabel)) return QStringLiteral("Coup: ") + text(id);
    if (Is(id, controls::kDateLabel)) return QStringLiteral("Datum: ") + text(id);
    // A bet is shown by making the cell visible, so visibility is what tells whether a piece lies
    // on the number. Cell 17 is read as "17: ein Stück gesetzt" or "17: kein Satz".
    if (const int n = GridNumber(id); n >= 0) {
        return w.Visible(id) ? QStringLiteral("%1: ein Stück gesetzt").arg(n) : QStringLiteral("%1: kein Satz").arg(n);
    }
    // Gives the whole bet in one sentence, so that a listener need not visit every cell. The loop
    // goes upward from 0, so bets on 22 and 7 are read as "je ein Stück auf 7, 22".
    if (Is(id, Panel(2))) {
        QStringList bets;
        for (int n = 0; n < kNumbers; ++n) {
            if (w.Visible(controls::GridCell(n))) bets << QString::number(n);
        }
        return bets.isEmpty()
                   ? QStringLiteral("Satz für den nächsten Coup: kein Satz")
                   : QStringLiteral("Satz für den nächsten Coup: je ein Stück auf ") + bets.join(QStringLiteral(", "));
    }
    if (InColumn(id)) {
        // Counts from 1: the first cell gives place 1, the fourth gives its number minus the first
        // number plus 1, which is 4. Like InColumn, this needs consecutive label numbers.
        const int place = id.number - controls::ColumnCell(0).number + 1;
        // Blanks around the text are removed first; otherwise a padded "--" would not be
        // recognised below and would be read out as two dashes.
        const QString spin = text(id).trimmed();
        // An empty place is spoken as "noch leer", since the dashes mean something only to the
        // eye.
        return QStringLiteral("Zuletzt gefallen, Platz %1: %2")
            .arg(place)
            .arg(spin == QStringLiteral("--") || spin.isEmpty() ? QStringLiteral("noch leer") : spin);
    }
    if (Is(id, Panel(1))) return QStringLiteral("Die letzten 13 gefallenen Zahlen");
    // The panels around the counter repeat the counter's own text, so both carry the same value as
    // kCoupCountLabel at the time of the call.
    if (Is(id, Panel(3)) || Is(id, Panel(6))) return QStringLiteral("Coup: ") + text(controls::kCoupCountLabel);
    if (Is(id, Panel(4))) return QStringLiteral("Salden");
    if (Is(id, Panel(5))) return QStringLiteral("Niedrigster und höchster Saldo");
    // Only the value label gets the combined name: Label(66) is read as the texts of 61, 66 and 69
    // with blanks between them. Captions and units fall through to the empty result, so the row is
    // not announced three times.
    for (const BalanceTip& tip : kBalanceTips) {
        if (Is(id, Label(tip.labels[1]))) {
            return text(Label(tip.labels[0])) + QLatin1Char(' ') + text(id) + QLatin1Char(' ') +
                   text(Label(tip.labels[2]));
        }
    }
    return {};
}

// Can be called as often as the table changes; each call compares every name with the one already
// set.
void ApplyAccessibleNames(QWidget* main_view, const Window& w) {
    for (QWidget* widget : main_view->findChildren<QWidget*>()) {
        const auto id = ParseControlName(widget->objectName().toStdString());
        // A name may parse to a control that `w` does not have. Such an id is dropped before
        // AccessibleNameFor asks for its text or visibility.
        if (!id || !w.Find(*id)) continue;
        const QString name = AccessibleNameFor(*id, w);
        // Setting a name makes Qt notify assistive tools, so an unchanged name is not set again;
        // otherwise each refresh would announce every control as changed.
        if (!name.isEmpty() && widget->accessibleName() != name) widget->setAccessibleName(name);
    }
}

// Only puts the path together and does not create the folder. AppDataLocation contains the
// application's name, which must therefore be set before the first call, or the path points
// elsewhere.
QString SessionFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/sessions");
}

// TOVELMARK_VERSION has to be a string literal, because QStringLiteral works on the literal at
// compile time. "--version" and the about box both take their text from here.
QString Version() { return QStringLiteral(TOVELMARK_VERSION); }

namespace {

// The caller owns the dialog even when it has a parent. A parent deletes its children too, so the
// pointer must be released or destroyed before the parent goes, or the dialog would be deleted
// twice.
std::unique_ptr<QDialog> TextDialog(QWidget* parent, const QString& title, const QString& object_name,
                                    const QString& html, QSize size) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setObjectName(object_name);
    // Created without a parent, like the button box below; adding them to the dialog's layout
    // makes the dialog their owner.
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("text"));
    // A text field has no caption of its own, so a screen reader gets the dialog's title for it.
    text->setAccessibleName(title);
    // A click on a link must not start a web browser from the help.
    text->setOpenExternalLinks(false);
    text->setHtml(html);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Set by hand so the button is German even when Qt's own translations are not loaded.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    // The Close button has the reject role, so the box emits rejected(), not accepted(). Without
    // this connection the button would do nothing; Esc reaches reject() through QDialog itself.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Just the opening size: the dialog stays resizable, and the text browser scrolls whatever
    // does not fit.
    dialog->resize(size);
    KeepOnScreen(dialog.get());  // fitted to a small screen once shown
    return dialog;
}

}  // namespace

// Builds a new dialog on every call; showing it, and keeping it alive meanwhile, is up to the
// caller.
std::unique_ptr<QDialog> MakeShortGuide(QWidget* parent) {
    // Shortcuts, limits and counts are plain text here, so a change to one of them elsewhere has
    // to be carried over by hand. The formula for the expected Restanten gives 37 · 36/37 = 36 for
    // W = 1, and about 13.4, rounded to 13, for W = 37. The 1/37 follows from the payout: a piece
    // on one number returns 36/37 of itself on average, a loss of about 2.7 %.
    const QString html = Paragraphs({
        "<h3>Was tovelmark tut</h3>",
        "<p>tovelmark begleitet ein Spiel auf einfache Zahlen an einem Roulettetisch mit einer Null. Sie tippen jede "
        "gefallene Zahl ein; das Programm führt die Permanenz, zählt in einem Fenster der letzten W Coups die Zahlen, "
        "die nicht gefallen sind (die <i>Restanten</i>), vergleicht ihre Zahl mit einer Tabelle erwarteter Werte und "
        "zeigt im Zahlenraster den Satz für den nächsten Coup: ein Stück auf jede angezeigte Zahl. Danach rechnet es "
        "den Satz ab und führt die Salden.</p>",
        "<h3>Ein Coup</h3>",
        "<ol><li>Die gefallene Zahl (0 bis 36) ins Eingabefeld tippen und Enter drücken.</li>"
        "<li>Der Satz des letzten Coups wird abgerechnet: ein Treffer zahlt 36 Stücke, jede gesetzte Zahl kostet "
        "ein Stück.</li>"
        "<li>Die Zahl kommt oben in die Spalte der letzten 13 Zahlen, der Coup-Zähler steigt.</li>"
        "<li>Das Fenster des Spielzählers wird ausgewertet; wo die Einstellungen es verlangen, zeigt das Raster "
        "den neuen Satz.</li>"
        "<li>Mit „mit Stop bei“ beginnt ein neues Spiel, sobald der Saldo über dem Stop-Wert liegt.</li>"
        "<li>Mit einer Verlustgrenze zeigt das Raster keinen Satz mehr, sobald der Saldo unter ihr liegt.</li></ol>",
        "<p>Eine Eingabe, die keine ganze Zahl ist, meldet einen Fehler und ändert nichts am Tisch.</p>",
        "<h3>Die Einstellungen (Strg+,)</h3>",
        "<ul><li><b>Erwartete Restanten</b> je Fenstergröße W = 1 bis 37: mit so vielen Restanten rechnet das "
        "System. „Theoretische Werte“ setzt 37 · (36/37)^W, gerundet: so viele Zahlen fehlen im Mittel nach W "
        "Coups.</li>"
        "<li><b>Spielstart</b> und <b>Spielende</b>: der Spielzähler läuft bis Spielende und beginnt dann wieder bei "
        "Spielstart.</li>"
        "<li><b>gleich</b>, <b>größer als</b>, <b>kleiner als</b>: gesetzt wird, wenn die gefundenen Restanten der "
        "Erwartung gleichen, sie übersteigen oder darunter liegen.</li>"
        "<li><b>Restanten setzen</b> setzt die Zahlen, die im Fenster fehlen; <b>Favoriten setzen</b> die, die "
        "gefallen sind.</li></ul>",
        "<p>Die Tabelle und die Spielgrenzen gelten ab dem nächsten Reset, die Schalter und die Verlustgrenze "
        "sofort. <b>Übernehmen und Reset</b> lässt alles sofort gelten: Einstellungen und Reset sind dann ein "
        "Schritt, den Rückgängig als Ganzes zurücknimmt.</p>",
        "<h3>Zwei Grenzen: „mit Stop bei“ und die Verlustgrenze</h3>",
        "<ul><li><b>mit Stop bei</b> (im Fenster, mit dem Stop-Wert daneben) ist ein Gewinnziel: liegt der Saldo "
        "nach einem Coup über dem Stop-Wert, springt der Spielzähler auf 0. Solange der Saldo dort bleibt, kommt "
        "kein neuer Satz; ein Satz, der schon im Raster steht, wird noch gespielt.</li>"
        "<li><b>Verlustgrenze</b> (in den Einstellungen, zu Beginn aus) ist die Grenze nach unten: bringt ein Coup "
        "den Saldo unter sie, zeigt der Tisch von diesem Coup an keinen Satz mehr, bis Sie Reset drücken; auch ein "
        "Satz, der schon im Raster stand, wird zurückgenommen. Beim ersten Mal sagt ein Hinweis, dass die Grenze "
        "erreicht ist. Die Verlustgrenze klickt dazu Befehle des Tischs, die die Sitzung wie jede Eingabe "
        "mitschreibt: Rückgängig nimmt sie mit dem Coup zurück, und eine gespeicherte Sitzung spielt sich überall "
        "gleich ab. Geöffnete Dateien spielen genau das, was in ihnen steht.</li></ul>",
        "<p>Keine der beiden Grenzen ändert den Vorteil der Bank: jeder Satz, der gespielt wird, verliert im Mittel "
        "1/37 seines Einsatzes. Die Grenzen bestimmen nur, wann nicht mehr gesetzt wird; ein Spiel, das auf lange "
        "Sicht verliert, machen sie nicht zu einem, das gewinnt.</p>",
        "<h3>Die Kesselanalyse (Strg+K)</h3>",
        "<p>Prüft die Coups des Tisches: den Kessel als Ring seiner 37 Fächer, jedes Fach blau getönt, wenn seine "
        "Zahl seltener kam als erwartet, rot, wenn häufiger; daneben die Anzahl jeder Zahl mit dem Bereich, in dem "
        "ein fairer Kessel sie hält. Orange markiert ist der beste Sektor der gewählten Breite. Unter „Tests“ steht "
        "jeder Test mit seinem p-Wert und was er bedeutet, und „Spielbar?“. Ein kleiner p-Wert ist erst ein Hinweis, "
        "wenn er die Zahl der betrachteten Möglichkeiten übersteht; darum sind die Werte dafür korrigiert. Wenige "
        "hundert Coups beweisen fast nichts: erst viele tausend zeigen einen ungleichen Kessel.</p>",
        "<h3>Risiko (Strg+R)</h3>",
        "<p>Spielt diesen Tisch, so wie er jetzt steht (Einstellungen, Zähler, Permanenzen, der Satz im Raster), "
        "10.000-mal auf einem fairen Kessel weiter, bis der Abend endet: am <b>Ziel</b>, wenn die Stoppregel "
        "greift, an der <b>Verlustgrenze</b>, wenn ein Coup den Saldo unter sie bringt, oder <b>offen</b>, wenn die "
        "Abendlänge erreicht ist. Die Abendlänge zählt die Coups seit dem letzten Reset; Sie stellen sie im Fenster "
        "ein, sie bleibt für die nächsten Male. Das Fenster zeigt, wie oft jedes Ende vorkommt (mit 95-%-Intervall), "
        "wie lange ein Abend dauert, wie der Saldo am Ende verteilt ist und was ein Abend im Mittel kostet, neben "
        "dem, was der Vorteil der Bank erwartet. Nach jedem Coup, Rückgängig oder jeder Änderung der Einstellungen "
        "rechnet es neu, zuerst eine Schätzung aus 1.000 Abenden. Der Seed steht unten: gleicher Tisch und Seed "
        "geben dieselben Zahlen, auch mit <code>tovelmark-backtest --risiko DATEI</code>. Ein Ziel macht gute "
        "Abende häufiger, aber nicht billiger.</p>",
        "<p><b>Wichtig:</b> Jede Zahl zahlt 36 Stücke bei 37 möglichen Zahlen. Welche Einstellung Sie auch wählen, "
        "jeder Satz verliert auf lange Sicht im Mittel 1/37 des Einsatzes (den Vorteil der Bank, etwa 2,7 %). Keine "
        "Einstellung ändert das; sie ändern nur, wann und wie viel gesetzt wird.</p>",
        "<h3>Backtest (Strg+B)</h3>",
        "<p>Spielt aufgezeichnete Permanenzen Abend für Abend mit den Einstellungen dieses Tisches durch, auf allen "
        "Kernen, wie <code>tovelmark-backtest</code> (dieselben Zahlen); „Varianten“ probiert Listen von "
        "Werten, „Als Befehl kopieren“ gibt den Aufruf für die Kommandozeile.</p>",
        "<h3>Sitzungen öffnen und speichern</h3>",
        "<p>„Sitzung speichern unter …“ schreibt alle Einstellungen und jede Eingabe der Sitzung in eine Textdatei. "
        "Eine gespeicherte Sitzung oder ein Skript öffnet Strg+O genau so, wie es gespielt wurde (und wie "
        "tovelmark-replay es spielt): mit den Einstellungen aus der Datei. Eine reine Permanenz, nur Zahlen und "
        "Kommentarzeilen mit #, wird mit Ihren Einstellungen gespielt wie an einem neuen Tisch; die Sitzung beginnt "
        "mit ihnen. Geöffnet werden gewöhnliche Dateien bis 200 MB; bei einer großen Datei zeigt ein Fenster den "
        "Fortschritt, und „Abbrechen“ lässt nichts zurück. Dateien lassen sich auch beim Start öffnen, jede in "
        "ihrem eigenen Fenster: <code>tovelmark DATEI …</code> oder „Öffnen mit“ im Dateimanager.</p>",
        "<h3>Tastenkürzel</h3>",
        "<table cellspacing='4'>"
        "<tr><td>Enter</td><td>die Zahl im Eingabefeld spielen</td></tr>"
        "<tr><td>Tab, Umschalt+Tab</td><td>zum nächsten, zum vorigen Feld, Schalter oder Knopf</td></tr>"
        "<tr><td>Leertaste</td><td>den Knopf oder Schalter mit dem Fokus drücken</td></tr>"
        "<tr><td>Strg+Z</td><td>Rückgängig (zuerst noch nicht bestätigtes Tippen im Eingabefeld)</td></tr>"
        "<tr><td>Strg+Umschalt+Z, Strg+Y</td><td>Wiederholen</td></tr>"
        "<tr><td>Strg+Umschalt+S</td><td>Sitzung speichern unter …</td></tr>"
        "<tr><td>Strg+O</td><td>Sitzung öffnen …</td></tr>"
        "<tr><td>Strg+E</td><td>Verlauf exportieren …</td></tr>"
        "<tr><td>Strg+N</td><td>Neuer Tisch</td></tr>"
        "<tr><td>Strg+G</td><td>Saldo-Verlauf</td></tr>"
        "<tr><td>Strg+K</td><td>Kesselanalyse</td></tr>"
        "<tr><td>Strg+R</td><td>Risiko</td></tr>"
        "<tr><td>Strg+B</td><td>Backtest …</td></tr>"
        "<tr><td>Strg+,</td><td>Einstellungen</td></tr>"
        "<tr><td>F1</td><td>Kurzanleitung</td></tr>"
        "<tr><td>Umschalt+F10, Menütaste</td><td>das Kontextmenü; darin wählt der unterstrichene Buchstabe "
        "einen Eintrag, auch „Über tovelmark“</td></tr>"
        "<tr><td>Alt+Buchstabe</td><td>in den Einstellungen: zur Gruppe, zum Feld oder Knopf mit diesem "
        "unterstrichenen Buchstaben</td></tr>"
        "<tr><td>Pfeil hoch, Pfeil runter, Bild hoch, Bild runter</td><td>in der Tabelle der Einstellungen: "
        "zur vorigen, zur nächsten Zeile (die Tabelle ist ein Tab-Schritt)</td></tr>"
        "<tr><td>Strg+Tab, Strg+Umschalt+Tab</td><td>in Saldo-Verlauf und Kesselanalyse: zum nächsten, zum "
        "vorigen Reiter</td></tr>"
        "<tr><td>Esc</td><td>einen Dialog schließen, ohne etwas zu übernehmen</td></tr>"
        "</table>",
        "<p>Alles ist auch im Kontextmenü: ein Klick mit der rechten Maustaste irgendwo ins Fenster, die Menütaste "
        "oder Umschalt+F10.</p>",
    });
    return TextDialog(parent, QStringLiteral("Kurzanleitung"), QStringLiteral("shortGuide"), html, QSize(560, 620));
}

std::unique_ptr<QDialog> MakeAboutBox(QWidget* parent) {
    // The folder is escaped because a "&" or "<" in the path would otherwise be read as HTML.
    // Version and folder are filled in by one arg() call, so a "%1" inside the path stays as it
    // is.
    const QString html = QStringLiteral(
                             "<h3>tovelmark %1</h3>"
                             "<p>Ein Begleiter für das Spiel auf einfache Zahlen am Roulettetisch mit einer Null.</p>"
                             "<p>Lizenz: MIT</p>"
                             "<p>Gespeicherte Sitzungen: <br><tt>%2</tt></p>")
                             .arg(Version(), SessionFolder().toHtmlEscaped());
    // The title serves three times in TextDialog's result: as window title, as accessible name of
    // the text and, here, as the heading a user looks for; the object name "about" identifies the
    // dialog in code.
    return TextDialog(parent, QStringLiteral("Über tovelmark"), QStringLiteral("about"), html, QSize(420, 260));
}

}  // namespace tovelmark::desktop
